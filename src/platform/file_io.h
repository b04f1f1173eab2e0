#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "app/result.h"

namespace quorvin::platform {

// The whole content of a file. A folder at the path, a file that cannot be opened or a read
// that fails gives the `Io` error with the system's text.
Result<std::string> read_file_bytes(const std::filesystem::path& path);

// Replaces the file at `path` whole: the bytes go to a new temporary file in the same folder,
// are flushed to the disk, and that file is renamed over `path`. A failure at any point leaves
// the previous file as it was (and no temporary file behind) and gives the `Io` error with the
// system's text. The new file is readable and writable by the user only.
Status replace_file_whole(const std::filesystem::path& path, std::string_view bytes);

}  // namespace quorvin::platform
