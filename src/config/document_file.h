#pragma once

#include <filesystem>

namespace quorvin {

// True when `path` names an existing file (links followed, not a folder) of non-zero size. Any
// failure to query the path gives false.
bool is_nonempty_file(const std::filesystem::path& path);

}  // namespace quorvin
