/*
 * Starts the downloaded installer through a hidden PowerShell that outlives the launcher. The
 * launcher exits 500 ms after the start, and the script waits 900 ms before running the installer
 * with "/S".
 */
#include "update/launcher_updater.h"

#include "platform/path_text.h"
#include "platform/process.h"

namespace quorvin {

namespace {

constexpr const char* kUpdaterScript =
    "Start-Sleep -Milliseconds 900; Start-Process -FilePath $args[0] -ArgumentList '/S'";

}  // namespace

std::vector<std::string> launcher_updater_powershell_arguments(
    const std::filesystem::path& installer) {
  // The installer path follows the script as a separate argument, and the script reads it there as
  // $args[0].
  return {"-NoProfile", "-ExecutionPolicy", "Bypass", "-WindowStyle", "Hidden",
          "-Command",   kUpdaterScript,     path_to_utf8_lossy(installer)};
}

Status start_launcher_updater(const std::filesystem::path& installer) {
  Status started =
      platform::start_program("powershell", launcher_updater_powershell_arguments(installer));
  if (!started.ok()) {
    // The system's reason is kept after the fixed prefix.
    return LauncherError::user("Could not start launcher updater: " + started.error().message());
  }
  return {};
}

}  // namespace quorvin
