#pragma once

// LauncherPaths laid out as resolve_launcher_paths would lay them, for a launcher folder and a
// data folder of the test's choosing (nothing is created).

#include <filesystem>

#include "base/launcher_paths.h"

namespace quorvin::testing {

inline LauncherPaths launcher_paths_in(const std::filesystem::path& install_root,
                                       const std::filesystem::path& data_dir) {
  LauncherPaths paths;
  paths.install_root = install_root;
  paths.candidate_dirs = {install_root};
  paths.data_dir = data_dir;
  paths.manifest_path = install_root / kClientManifestFileName;
  paths.server_path = install_root / kServerFileName;
  paths.launcher_config_path = install_root / kLauncherConfigFileName;
  paths.cache_path = data_dir / kLauncherConfigCacheFileName;
  paths.theme_dir = data_dir / "theme";
  paths.theme_path = paths.theme_dir / kThemeFileName;
  paths.settings_path = data_dir / kSettingsFileName;
  return paths;
}

}  // namespace quorvin::testing
