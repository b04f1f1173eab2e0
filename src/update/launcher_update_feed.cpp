/*
 * Ties the update feed's JSON keys to LauncherUpdateFeed and reads a response body into it in one
 * call.
 */
#include "update/launcher_update_feed.h"

namespace quorvin {

const json::RecordSpec<LauncherUpdateFeed>& record_spec(std::type_identity<LauncherUpdateFeed>) {
  // latestVersion, downloadUrl and releaseUrl are the keys that differ from their member names.
  static constexpr json::Field<LauncherUpdateFeed> kFields[] = {
      json::field<&LauncherUpdateFeed::version>("version"),
      json::field<&LauncherUpdateFeed::latest_version>("latestVersion"),
      json::field<&LauncherUpdateFeed::download_url>("downloadUrl"),
      json::field<&LauncherUpdateFeed::release_url>("releaseUrl"),
      json::field<&LauncherUpdateFeed::notes>("notes"),
  };
  static constexpr json::RecordSpec<LauncherUpdateFeed> kSpec{"LauncherUpdateFeed", kFields};
  return kSpec;
}

Result<LauncherUpdateFeed> deserialize_launcher_update_feed(std::string_view body) {
  // Every error comes from read_document as it is.
  return json::read_document<LauncherUpdateFeed>(body);
}

}  // namespace quorvin
