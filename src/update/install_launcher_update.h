#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <type_traits>

#include "base/app_handle.h"
#include "base/result.h"
#include "install/exclusive_action.h"
#include "json/record.h"
#include "settings/app_state.h"
#include "update/launcher_update_status.h"

namespace quorvin {

// The reply of install_launcher_update.
struct LauncherUpdateResult {
  LauncherUpdateStatus status;
  std::string installer_path;  // the downloaded installer; empty when there was no update

  bool operator==(const LauncherUpdateResult&) const = default;
};

const json::RecordSpec<LauncherUpdateResult>& record_spec(
    std::type_identity<LauncherUpdateResult>);

// The reply as one compact JSON object: `status`, then `installer_path`.
std::string update_result_reply_json(const LauncherUpdateResult& result);

// How long the launcher stays open after starting the updater.
inline constexpr std::chrono::milliseconds kExitDelayAfterUpdater{500};

// The folder "updates" below the download folder, where launcher installers are kept. Not
// created.
std::filesystem::path launcher_update_folder();

// Ends the application with exit code 0 after kExitDelayAfterUpdater, from a task of its own;
// returns at once. `held` (the long-action slot of the update) is kept until then, so no other
// install or update starts while the launcher closes. `app` must outlive the wait, as the
// shell's handle does.
void delayed_exit_task(AppHandle& app, ExclusiveAction held);

// The install_launcher_update command: runs the update check and, when a newer launcher is
// announced, downloads its installer into the update folder, refuses it unless it carries a
// valid signature, starts it through a hidden PowerShell and ends the launcher 500 ms later,
// sending install-progress events from 5 to 100. Without a newer version only the check's
// message is sent. While a client install or another update runs it is refused. Nothing
// downloaded is deleted on a failure.
Result<LauncherUpdateResult> install_launcher_update(AppHandle& app, const AppState& ctx);

}  // namespace quorvin
