#pragma once

#include <filesystem>

#include "base/launcher_paths.h"
#include "base/result.h"
#include "config/client_manifest.h"
#include "config/launcher_config.h"
#include "config/server_config.h"
#include "config/theme_config.h"

namespace quorvin {

// The client manifest at `manifest_path`, or the built-in one when that file is missing or blank.
Result<ClientManifest> load_client_manifest(const LauncherPaths& paths);

// The server document at `path`, or the built-in one when that file is missing or blank.
Result<ServerConfig> load_server_config(const std::filesystem::path& path);

// The launcher configuration document at `path`, or the empty configuration (no section, no
// news) when that file is missing or blank.
Result<LauncherConfig> load_launcher_config_file(const std::filesystem::path& path);

// The theme document at `path`, or the empty theme when that file is missing or blank.
Result<ThemeConfig> load_theme_config(const std::filesystem::path& path);

}  // namespace quorvin
