/*
 * Drives a launcher self-update. It claims the exclusive long-action slot, asks the update check
 * whether a newer launcher is announced, downloads the installer into the private updates folder
 * and verifies its Authenticode signature. Then it starts the updater and schedules the launcher's
 * exit. Progress events go 5, 10, the download's own span, 94 and 100. On success the slot is
 * moved into the exit task, so it stays held while the launcher closes. LauncherUpdateResult and
 * its record spec carry the reply back as JSON.
 */
#include "update/install_launcher_update.h"

#include <system_error>
#include <thread>

#include "base/text.h"
#include "install/download_folder.h"
#include "install/download_with_progress.h"
#include "install/install_progress.h"
#include "platform/path_text.h"
#include "platform/private_folder.h"
#include "platform/signature_check.h"
#include "update/launcher_update_check.h"
#include "update/launcher_update_file_name.h"
#include "update/launcher_updater.h"

namespace quorvin {

namespace {

constexpr const char* kDownloading = "Downloading launcher update...";

// Creates the download folder first, then the updates folder inside it. The first failure is
// returned unchanged.
Result<std::filesystem::path> create_launcher_update_folder() {
  Result<std::filesystem::path> downloads = create_launcher_download_folder();
  if (!downloads.ok()) return std::move(downloads).error();
  std::filesystem::path folder = launcher_update_folder();
  if (Status made = platform::create_private_folder(folder); !made.ok()) return std::move(made).error();
  return folder;
}

}  // namespace

const json::RecordSpec<LauncherUpdateResult>& record_spec(
    std::type_identity<LauncherUpdateResult>) {
  static constexpr json::Field<LauncherUpdateResult> kFields[] = {
      json::field<&LauncherUpdateResult::status>("status"),
      json::field<&LauncherUpdateResult::installer_path>("installer_path"),
  };
  static constexpr json::RecordSpec<LauncherUpdateResult> kSpec{"LauncherUpdateResult",
                                                                kFields};
  return kSpec;
}

std::string update_result_reply_json(const LauncherUpdateResult& result) {
  return json::to_json(result);
}

std::filesystem::path launcher_update_folder() { return launcher_download_folder() / "updates"; }

void delayed_exit_task(AppHandle& app, ExclusiveAction held) {
  // The lambda owns the slot by move, so the slot lives until app.exit runs. app is captured by
  // reference and the thread is detached, which is why app must outlive the wait.
  std::thread([&app, held = std::move(held)] {
    std::this_thread::sleep_for(kExitDelayAfterUpdater);
    app.exit(0);
  }).detach();
}

Result<LauncherUpdateResult> install_launcher_update(AppHandle& app, const AppState& ctx) {
  // Taken before anything else, so a concurrent install or update is refused before any network
  // request.
  Result<ExclusiveAction> slot = ExclusiveAction::begin(kLauncherUpdateAction);
  if (!slot.ok()) return std::move(slot).error();

  emit_install_progress(app, "Checking launcher update feed...", 5);
  Result<LauncherUpdateStatus> status = fetch_launcher_update_status(ctx);
  if (!status.ok()) return std::move(status).error();
  if (!status->update_available) {
    emit_install_progress(app, status->message, 100);
    // With no newer version, the status is returned with an empty installer path and nothing is
    // downloaded.
    return LauncherUpdateResult{std::move(status).value(), {}};
  }

  // A copy rather than a view, because status is moved into the reply at the end.
  const std::string installer_url(trim(status->download_url));
  if (installer_url.empty()) {
    return LauncherError::user("Update feed did not include a launcher installer URL.");
  }
  Result<std::filesystem::path> folder = create_launcher_update_folder();
  if (!folder.ok()) return std::move(folder).error();
  // Example: the URL ".../Setup-2.1.exe?x=1" gives <updates folder>/Setup-2.1.exe.
  const std::filesystem::path installer =
      *folder / launcher_update_file_name(installer_url, status->latest_version);

  emit_install_progress(app, kDownloading, 10);
  // The bounds 10 and 88 go to download_with_progress, which leaves 94 and 100 for the steps after
  // it.
  if (Status downloaded = download_with_progress(app, installer_url, installer, kDownloading, 10, 88);
      !downloaded.ok()) {
    return std::move(downloaded).error();
  }

  // Checked before anything is started. On failure the file stays in the folder, and the message
  // names its path and the verifier's reason.
  if (Status signed_ok = platform::verify_authenticode_signature(installer); !signed_ok.ok()) {
    return LauncherError::user("The launcher update " + path_to_utf8_lossy(installer) +
                               " does not carry a valid signature, so it was not started (" +
                               signed_ok.error().message() + ").");
  }

  emit_install_progress(app, "Starting launcher updater...", 94);
  if (Status started = start_launcher_updater(installer); !started.ok()) {
    return std::move(started).error();
  }
  emit_install_progress(app, "Updater started. Closing launcher...", 100);
  // Reached only after the updater has started, so a failed start never closes the launcher.
  delayed_exit_task(app, std::move(slot).value());
  return LauncherUpdateResult{std::move(status).value(), path_to_utf8_lossy(installer)};
}

}  // namespace quorvin
