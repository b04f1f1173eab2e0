#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "base/result.h"
#include "json/record.h"

namespace quorvin {

// The update feed document.
struct LauncherUpdateFeed {
  std::string version;          // version
  std::string latest_version;   // latestVersion
  std::string download_url;     // downloadUrl
  std::string release_url;      // releaseUrl
  std::string notes;            // notes

  bool operator==(const LauncherUpdateFeed&) const = default;
};

const json::RecordSpec<LauncherUpdateFeed>& record_spec(std::type_identity<LauncherUpdateFeed>);

// Reads the raw response body (nothing skipped before the value). Errors are Json with the
// reader's text and place.
Result<LauncherUpdateFeed> deserialize_launcher_update_feed(std::string_view body);

}  // namespace quorvin
