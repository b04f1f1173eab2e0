#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace quorvin::platform {

// The whole content of a file. A folder at the path, a file that cannot be opened or a read
// that fails gives the `Io` error with the system's text.
Result<std::string> read_file_bytes(const std::filesystem::path& path);

// As `read_file_bytes`, with nothing when no file is at the path (or a folder on the way to it
// is missing).
Result<std::optional<std::string>> read_file_bytes_if_present(const std::filesystem::path& path);

// Writes `bytes` as the whole new content of the file at `path`, as a careful editor saves:
// an existing file (links followed) must be writable in place, else it fails unchanged (a
// read-only file, a folder); the content then goes through a temporary file beside it that
// takes its permissions and its place, so a failed write leaves the old content whole. A
// missing file is created. Failure gives the `Io` error with the system's text.
Status save_file_whole(const std::filesystem::path& path, std::string_view bytes);

// Replaces the file at `path` whole: the bytes go to a new temporary file in the same folder,
// are flushed to the disk, and that file is renamed over `path`. A failure at any point leaves
// the previous file as it was (and no temporary file behind) and gives the `Io` error with the
// system's text. The new file is readable and writable by the user only.
Status replace_file_whole(const std::filesystem::path& path, std::string_view bytes);

}  // namespace quorvin::platform
