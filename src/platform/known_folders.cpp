/*
 * Finds the running executable through the /proc/self/exe link, the current directory, and the
 * user's application-data folder from the environment. The first two turn a system error into the
 * `Io` error.
 */
#include "platform/known_folders.h"

#include <cstdlib>
#include <system_error>

namespace quorvin::platform {

namespace {

std::optional<std::filesystem::path> absolute_from_environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  std::filesystem::path path(value);
  // A relative value counts as unset, so XDG_DATA_HOME=data falls through to the HOME choice.
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

}  // namespace

Result<std::filesystem::path> current_executable_path() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return LauncherError::io(error);
  return path;
}

Result<std::filesystem::path> current_directory() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::current_path(error);
  if (error) return LauncherError::io(error);
  return path;
}

std::optional<std::filesystem::path> local_app_data_folder() {
  if (auto data_home = absolute_from_environment("XDG_DATA_HOME")) return data_home;
  if (auto home = absolute_from_environment("HOME")) return *home / ".local" / "share";
  return std::nullopt;
}

}  // namespace quorvin::platform
