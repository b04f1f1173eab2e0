/*
 * Names the launcher's download folder under the system temporary folder and creates it on demand
 * through the platform's private-folder call, handing back that call's error unchanged.
 */
#include "install/download_folder.h"

#include <system_error>

#include "platform/private_folder.h"
#include "platform/temporary_folder.h"

namespace quorvin {

std::filesystem::path launcher_download_folder() {
  return platform::temporary_folder() / "QuorvinLauncher";
}

Result<std::filesystem::path> create_launcher_download_folder() {
  std::filesystem::path folder = launcher_download_folder();
  if (Status made = platform::create_private_folder(folder); !made.ok()) return std::move(made).error();
  return folder;
}

}  // namespace quorvin
