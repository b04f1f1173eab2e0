/*
 * Builds the shared application state: make_app_state wraps the settings in a shared fair-locked
 * holder, and create_app_state resolves the paths, then loads the settings, using the defaults
 * when loading fails.
 */
#include "app/app_state.h"

#include <utility>

#include "settings/settings_file.h"

namespace quorvin {

AppState make_app_state(LauncherPaths paths, LauncherSettings settings) {
  return AppState{std::move(paths), std::make_shared<SharedSettings>(std::move(settings))};
}

Result<AppState> create_app_state(std::vector<std::filesystem::path> extra_dirs) {
  auto paths = resolve_launcher_paths(std::move(extra_dirs));
  if (!paths) return std::move(paths).error();
  auto settings = load_launcher_settings(*paths);
  LauncherSettings loaded = settings ? std::move(*settings) : default_launcher_settings();
  return make_app_state(std::move(*paths), std::move(loaded));
}

}  // namespace quorvin
