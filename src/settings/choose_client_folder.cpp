/*
 * Turns a failure of the app's folder picker into a User error that carries its message, and
 * passes any choice on unchanged.
 */
#include "settings/choose_client_folder.h"

namespace quorvin {

Result<std::optional<std::string>> choose_client_folder(AppHandle& app) {
  auto chosen = app.pick_folder(kClientFolderPickerTitle);
  if (!chosen) return LauncherError::user("Folder picker failed: " + chosen.error().message());
  return std::move(*chosen);
}

}  // namespace quorvin
