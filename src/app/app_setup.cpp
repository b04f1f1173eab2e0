#include "app/app_setup.h"

#include <utility>

#include "app/path_resolution.h"
#include "settings/settings_file.h"

namespace quorvin {

Result<AppState> create_app_state(std::vector<std::filesystem::path> extra_dirs) {
  auto paths = resolve_launcher_paths(std::move(extra_dirs));
  if (!paths) return std::move(paths).error();
  auto settings = load_launcher_settings(*paths);
  LauncherSettings loaded = settings ? std::move(*settings) : default_launcher_settings();
  return make_app_state(std::move(*paths), std::move(loaded));
}

}  // namespace quorvin
