#pragma once

#include <chrono>

#include "base/result.h"
#include "settings/app_state.h"
#include "update/launcher_update_status.h"

namespace quorvin {

// The limit of the whole exchange with the update feed server, body included.
inline constexpr std::chrono::milliseconds kUpdateFeedTimeout{5000};

// One update check: copies the settings (holding the lock only for the copy), loads the
// configuration for the stored client folder and, when the updater is enabled with a feed URL,
// fetches the feed with a client of its own and compares its version with the launcher's.
// Failures: the configuration load's error; `Http` for the request, a 4xx/5xx status, a broken
// body or the time limit; `Http` "error decoding response body" for a body that is no feed.
Result<LauncherUpdateStatus> fetch_launcher_update_status(const AppState& ctx);

// The check_launcher_update command: the status of one check.
Result<LauncherUpdateStatus> check_launcher_update(const AppState& ctx);

// The JSON text check_launcher_update replies.
std::string check_launcher_update_reply_json(const LauncherUpdateStatus& status);

}  // namespace quorvin
