#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/launcher_paths.h"
#include "base/result.h"

namespace quorvin {

// Resolves the paths and creates `data_dir` with its missing parents. Empty entries of
// `extra_dirs` are skipped. Fails with the `Io` error when the executable's path, a needed
// current directory or the data folder cannot be had.
Result<LauncherPaths> resolve_launcher_paths(std::vector<std::filesystem::path> extra_dirs);

// The first folder of `dirs` (not empty) holding a non-empty file `name`, joined with `name`;
// else the first folder joined with `name`.
std::filesystem::path find_config_file(const std::vector<std::filesystem::path>& dirs,
                                       std::string_view name);

// A folder's text as a key for telling folders apart: lossy UTF-8, letters A to Z lowered.
std::string folder_key(const std::filesystem::path& folder);

}  // namespace quorvin
