#pragma once

#include <filesystem>
#include <vector>

namespace quorvin {

// The folders and files the launcher works with, resolved once per process.
struct LauncherPaths {
  // The running executable's folder.
  std::filesystem::path install_root;
  // Where configuration files are looked for: the extra folders, `install_root` and every
  // folder above it, each folder once (ASCII case ignored). Never empty.
  std::vector<std::filesystem::path> candidate_dirs;
  // `Quorvin/Launcher` in the user's local application data (or the current directory).
  std::filesystem::path data_dir;
  std::filesystem::path manifest_path;
  std::filesystem::path server_path;
  std::filesystem::path launcher_config_path;
  std::filesystem::path cache_path;
  std::filesystem::path theme_dir;  // not created
  std::filesystem::path theme_path;
  std::filesystem::path settings_path;
};

inline constexpr const char* kClientManifestFileName = "client-manifest.json";
inline constexpr const char* kServerFileName = "quorvin-server.json";
inline constexpr const char* kLauncherConfigFileName = "launcher-config.json";
inline constexpr const char* kLauncherConfigCacheFileName = "launcher-config-cache.json";
inline constexpr const char* kThemeFileName = "launcher-theme.json";
inline constexpr const char* kSettingsFileName = "quorvin-launcher-settings-rs.json";

}  // namespace quorvin
