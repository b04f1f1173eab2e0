#include "install/download_folder.h"

#include <system_error>

#include "platform/temporary_folder.h"

namespace quorvin {

std::filesystem::path launcher_download_folder() {
  return platform::temporary_folder() / "QuorvinLauncher";
}

Result<std::filesystem::path> create_launcher_download_folder() {
  std::filesystem::path folder = launcher_download_folder();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return LauncherError::io(error);
  return folder;
}

}  // namespace quorvin
