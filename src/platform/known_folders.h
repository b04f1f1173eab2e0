#pragma once

#include <filesystem>
#include <optional>

#include "base/result.h"

namespace quorvin::platform {

// The path of the running executable.
Result<std::filesystem::path> current_executable_path();

// The process's current directory.
Result<std::filesystem::path> current_directory();

// The user's local application-data folder: `$XDG_DATA_HOME` when it holds an absolute path,
// else `$HOME/.local/share` when `$HOME` is absolute; nothing when neither can be had.
std::optional<std::filesystem::path> local_app_data_folder();

}  // namespace quorvin::platform
