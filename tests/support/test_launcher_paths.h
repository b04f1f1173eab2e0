#pragma once

// The launcher paths of a launcher installed in `root`/launcher with its data folder in
// `root`/data, for tests that run commands without resolving the real folders. Only the
// launcher folder is created.

#include <filesystem>

#include "app/launcher_paths.h"

namespace quorvin::testing {

inline LauncherPaths launcher_paths_below(const std::filesystem::path& root) {
  LauncherPaths paths;
  paths.install_root = root / "launcher";
  paths.candidate_dirs = {paths.install_root};
  paths.data_dir = root / "data";
  paths.manifest_path = paths.install_root / "client-manifest.json";
  paths.server_path = paths.install_root / "quorvin-server.json";
  paths.launcher_config_path = paths.install_root / "launcher-config.json";
  paths.cache_path = paths.data_dir / "launcher-config-cache.json";
  paths.theme_dir = paths.data_dir / "theme";
  paths.theme_path = paths.theme_dir / "launcher-theme.json";
  paths.settings_path = paths.data_dir / "quorvin-launcher-settings-rs.json";
  std::filesystem::create_directories(paths.install_root);
  return paths;
}

}  // namespace quorvin::testing
