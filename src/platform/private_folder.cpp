/*
 * Makes or accepts a folder for the current user alone. It creates the folder with mode 0700, then
 * checks with lstat what actually stands there before narrowing its permissions.
 */
#include "platform/private_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/path_text.h"

namespace quorvin::platform {

Status create_private_folder(const std::filesystem::path& folder) {
  std::error_code error;
  if (folder.has_parent_path()) {
    std::filesystem::create_directories(folder.parent_path(), error);
    if (error) return LauncherError::io(error);
  }
  // EEXIST is accepted because the folder may already be there; the checks below decide whether it
  // may be used.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return LauncherError::io(std::error_code(errno, std::system_category()));
  }
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) {
    return LauncherError::io(std::error_code(errno, std::system_category()));
  }
  // A link is let through here so that the owner check below refuses it with the message naming
  // the folder, rather than with ENOTDIR.
  if (!S_ISDIR(info.st_mode) && !S_ISLNK(info.st_mode)) {
    return LauncherError::io(std::error_code(ENOTDIR, std::system_category()));
  }
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
    return LauncherError::io("The folder " + path_to_utf8_lossy(folder) +
                             " is not a folder of the current user; nothing is written there.");
  }
  if ((info.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
    return LauncherError::io(std::error_code(errno, std::system_category()));
  }
  return {};
}

}  // namespace quorvin::platform
