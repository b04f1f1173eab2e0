#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "config/launcher_config.h"
#include "json/record.h"
#include "update/launcher_update_feed.h"

namespace quorvin {

// The launcher's own version, which every update check compares with.
std::string_view launcher_version();

// The outcome of one update check, as check_launcher_update replies it.
struct LauncherUpdateStatus {
  std::string current_version;
  std::string latest_version;  // trimmed; empty when no version was announced or read
  bool update_available = false;
  std::string download_url;    // the installer URL found; may be empty
  std::string notes;
  std::string message;         // one line for the page

  bool operator==(const LauncherUpdateStatus&) const = default;
};

const json::RecordSpec<LauncherUpdateStatus>& record_spec(
    std::type_identity<LauncherUpdateStatus>);

// Writes the status as one JSON object, keys in declaration order.
void serialize_launcher_update_status(const LauncherUpdateStatus& status, json::Writer& writer);

// The status when the updater is off or names no feed: nothing announced, the updater's own
// download URL and notes as they are.
LauncherUpdateStatus disabled_launcher_update_status(const UpdaterConfig& updater);

// The status a feed gives: the trimmed `latestVersion`, else the trimmed `version`; the first
// non-blank of the feed's `downloadUrl`, its `releaseUrl` and the updater's `downloadUrl`,
// trimmed; the feed's notes as they are; and the message that fits the comparison with the
// launcher's own version.
LauncherUpdateStatus launcher_update_status_from_feed(const UpdaterConfig& updater,
                                                      const LauncherUpdateFeed& feed);

}  // namespace quorvin
