#include "settings/settings_file.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "config/document_file.h"
#include "platform/file_io.h"
#include "settings/password_protection.h"

namespace quorvin {

Result<LauncherSettings> load_launcher_settings(const LauncherPaths& paths) {
  auto settings = load_json_document(paths.settings_path, deserialize_launcher_settings,
                                     default_launcher_settings());
  if (settings) settings->password = restore_password(settings->password, paths.data_dir);
  return settings;
}

Status save_launcher_settings(const LauncherPaths& paths, const LauncherSettings& settings) {
  std::error_code error;
  std::filesystem::create_directories(paths.data_dir, error);
  if (error) return LauncherError::io(error);
  auto stored_password = protect_password(settings.password, paths.data_dir);
  if (!stored_password) return std::move(stored_password).error();
  const std::string text = launcher_settings_file_text(settings, *stored_password);
  // An existing file (links followed) is rewritten only where it could be written in place, so
  // a read-only settings file refuses the save; a new file is created private to the user.
  if (std::filesystem::exists(std::filesystem::symlink_status(paths.settings_path, error))) {
    return platform::save_file_whole(paths.settings_path, text);
  }
  return platform::replace_file_whole(paths.settings_path, text);
}

}  // namespace quorvin
