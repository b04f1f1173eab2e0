/*
 * Installs the Visual C++ runtime when a URL is configured. It reuses or downloads the installer
 * in the download folder and refuses it unless its Authenticode signature verifies. It then runs
 * the installer elevated through PowerShell and maps its exit code to success or a User error.
 */
#include "install/vc_runtime_installer.h"

#include <system_error>

#include "base/text.h"
#include "install/download_folder.h"
#include "install/download_with_progress.h"
#include "install/install_progress.h"
#include "platform/path_text.h"
#include "platform/process.h"
#include "platform/signature_check.h"

namespace quorvin {

namespace {

constexpr const char* kInstallerName = "vc_redist.x86.exe";
// Start-Process with -Verb RunAs asks for elevation, -Wait blocks until the installer ends, and
// -PassThru yields its process so the script exits with the installer's code. $args[0] is the path
// passed after the script.
constexpr const char* kPowerShellScript =
    "$p = Start-Process -FilePath $args[0] -ArgumentList '/install /passive /norestart' -Verb "
    "RunAs -Wait -PassThru; exit $p.ExitCode";

// True when the path's metadata can be read: a file or folder of that name is used as it is.
bool something_is_at(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::file_status found = std::filesystem::status(path, error);
  // An error reading the metadata counts as nothing being there, so a download is attempted.
  return !error && std::filesystem::exists(found);
}

}  // namespace

std::vector<std::string> vc_runtime_powershell_arguments(const std::filesystem::path& installer) {
  return {"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command", kPowerShellScript,
          path_to_utf8_lossy(installer)};
}

Status check_vc_runtime_exit_code(std::int32_t code) {
  if (code == 0 || code == 3010 || code == 1638) return {};
  return LauncherError::user("VC++ runtime installer did not complete successfully (exit code " +
                             std::to_string(code) + ").");
}

Status install_vc_runtime(AppHandle& app, const ClientManifest& manifest) {
  // A blank URL skips the whole step without sending any event.
  if (trim(manifest.vc_redist_url).empty()) return {};
  emit_install_progress(app, "Installing Visual C++ runtime...", 84);

  Result<std::filesystem::path> folder = create_launcher_download_folder();
  if (!folder.ok()) return std::move(folder).error();
  const std::filesystem::path installer = *folder / kInstallerName;
  if (!something_is_at(installer)) {
    Status downloaded = download_with_progress(app, manifest.vc_redist_url, installer,
                                               "Downloading client package...", 84, 92);
    if (!downloaded.ok()) return downloaded;
  }

  // The check runs on every path, a file that was already present included, before anything is
  // executed.
  if (Status signed_ok = platform::verify_authenticode_signature(installer); !signed_ok.ok()) {
    return LauncherError::user("VC++ runtime installer " + path_to_utf8_lossy(installer) +
                               " did not pass the signature check (" +
                               signed_ok.error().message() + ") and was not run.");
  }

  emit_install_progress(app, "Approve the VC++ runtime installer if Windows asks.", 92);
  Result<int> exit_code =
      platform::run_program_and_wait("powershell", vc_runtime_powershell_arguments(installer));
  // Only a failure to start is reported here; a started installer's exit code goes to
  // check_vc_runtime_exit_code.
  if (!exit_code.ok()) {
    return LauncherError::user("Could not start VC++ runtime installer: " +
                               exit_code.error().message());
  }
  return check_vc_runtime_exit_code(*exit_code);
}

}  // namespace quorvin
