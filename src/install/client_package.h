#pragma once

#include <filesystem>
#include <optional>

#include "base/launcher_paths.h"
#include "config/client_manifest.h"

namespace quorvin {

// The client package lying beside the launcher: the manifest's `clientArchiveName` (as
// written) is looked for in install_root/client, install_root, data_dir/client, then in
// D/client and D for each candidate folder D in order. The first existing file wins (links
// followed; a folder does not count). Never fails.
std::optional<std::filesystem::path> find_client_archive(const LauncherPaths& paths,
                                                         const ClientManifest& manifest);

// One folder's step of the lookup: folder/client/name, then folder/name.
std::optional<std::filesystem::path> find_client_file(const std::filesystem::path& folder,
                                                      const std::filesystem::path& name);

}  // namespace quorvin
