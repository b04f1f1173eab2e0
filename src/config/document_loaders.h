#pragma once

#include <filesystem>

#include "app/launcher_paths.h"
#include "app/result.h"
#include "config/client_manifest.h"
#include "config/server_config.h"

namespace quorvin {

// The client manifest at `manifest_path`, or the built-in one when that file is missing or blank.
Result<ClientManifest> load_client_manifest(const LauncherPaths& paths);

// The server document at `path`, or the built-in one when that file is missing or blank.
Result<ServerConfig> load_server_config(const std::filesystem::path& path);

}  // namespace quorvin
