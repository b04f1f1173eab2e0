/*
 * Builds the LauncherUpdateStatus the update commands reply with, either from a fetched feed or,
 * when the updater is off, from the configuration alone. It also describes how that status is
 * written as JSON. Every status carries the launcher's build version as current_version.
 * update_available comes only from is_newer_version on the announced version.
 */
#include "update/launcher_update_status.h"

#include "base/text.h"
#include "build_config.h"
#include "update/version_numbers.h"

namespace quorvin {

std::string_view launcher_version() { return build_config::kVersion; }

const json::RecordSpec<LauncherUpdateStatus>& record_spec(
    std::type_identity<LauncherUpdateStatus>) {
  static constexpr json::Field<LauncherUpdateStatus> kFields[] = {
      json::field<&LauncherUpdateStatus::current_version>("current_version"),
      json::field<&LauncherUpdateStatus::latest_version>("latest_version"),
      json::field<&LauncherUpdateStatus::update_available>("update_available"),
      json::field<&LauncherUpdateStatus::download_url>("download_url"),
      json::field<&LauncherUpdateStatus::notes>("notes"),
      json::field<&LauncherUpdateStatus::message>("message"),
  };
  static constexpr json::RecordSpec<LauncherUpdateStatus> kSpec{"LauncherUpdateStatus",
                                                                kFields};
  return kSpec;
}

void serialize_launcher_update_status(const LauncherUpdateStatus& status, json::Writer& writer) {
  json::write_to(writer, status);
}

LauncherUpdateStatus disabled_launcher_update_status(const UpdaterConfig& updater) {
  // latest_version stays empty and update_available stays false, their defaults.
  LauncherUpdateStatus status;
  status.current_version = launcher_version();
  status.download_url = updater.download_url;
  status.notes = updater.notes;
  status.message = "Launcher updater is not enabled.";
  return status;
}

LauncherUpdateStatus launcher_update_status_from_feed(const UpdaterConfig& updater,
                                                      const LauncherUpdateFeed& feed) {
  LauncherUpdateStatus status;
  status.current_version = launcher_version();
  std::string_view latest = trim(feed.latest_version);
  // A blank latestVersion falls back to version.
  if (latest.empty()) latest = trim(feed.version);
  // Stored trimmed but otherwise as announced, including any leading "v", so the message shows the
  // feed's own spelling.
  status.latest_version = latest;
  // The first non-blank URL wins. When all three are blank, download_url stays empty.
  for (const std::string* url : {&feed.download_url, &feed.release_url, &updater.download_url}) {
    if (std::string_view trimmed = trim(*url); !trimmed.empty()) {
      status.download_url = trimmed;
      break;
    }
  }
  // Example: latest "v1.10.0" against current "1.9.3" compares [1,10,0] with [1,9,3], and 10 > 9
  // makes it newer.
  status.update_available = is_newer_version(status.latest_version, status.current_version);
  status.notes = feed.notes;
  if (status.update_available) {
    status.message = "Launcher " + status.latest_version + " is available.";
  } else if (!status.latest_version.empty()) {
    status.message = "Launcher is up to date.";
  } else {
    // Reached only with an empty latest version, which compares as all zeros and so is never
    // newer.
    status.message = "Update feed did not include a launcher version.";
  }
  return status;
}

}  // namespace quorvin
