#pragma once

#include <filesystem>
#include <string>

#include "base/app_handle.h"
#include "base/launcher_paths.h"
#include "base/result.h"
#include "config/client_manifest.h"
#include "settings/app_state.h"

namespace quorvin {

// The install_client command: loads the configuration for `target_folder`, takes the client
// package found beside the launcher or downloads it from the first download address, extracts
// it into the expanded target folder, installs the Visual C++ runtime when configured, checks
// the folder, and stores the folder and the package version in the settings, sending
// install-progress events from 5 to 100. The first failing step ends it and nothing done
// before is undone. While one install (or launcher update) runs, another is refused.
Status install_client(AppHandle& app, const AppState& ctx, const std::string& target_folder);

// The client package to extract: one beside the launcher (event at 18), else the download of
// the first download address into the download folder (events from 5 to 50).
Result<std::filesystem::path> obtain_client_package(AppHandle& app, const LauncherPaths& paths,
                                                    const ClientManifest& manifest);

}  // namespace quorvin
