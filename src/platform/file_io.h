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

// Files are written whole through one temporary file per target, ".NAME.tmp" beside it, which
// its writer keeps locked while it writes. A writer that dies midway leaves that one file behind;
// the next write of the target reuses it, and `remove_interrupted_write` clears it. Writers of one
// target, in threads or processes, wait for each other and never touch a file in use.

// Writes `bytes` as the whole new content of the file at `path`, as a careful editor saves:
// an existing file (links followed) must be writable in place, else it fails unchanged (a
// read-only file, a folder); the content then goes through a temporary file beside it that
// takes its permissions and its place, so a failed write leaves the old content whole. A
// missing file is created. Failure gives the `Io` error with the system's text.
Status save_file_whole(const std::filesystem::path& path, std::string_view bytes);

// Replaces the file at `path` whole: the bytes go to the temporary file in the same folder,
// are flushed to the disk, and that file is renamed over `path`. A failure at any point leaves
// the previous file as it was (and no temporary file behind) and gives the `Io` error with the
// system's text. The new file is readable and writable by the user only.
Status replace_file_whole(const std::filesystem::path& path, std::string_view bytes);

// Creates the file at `path` with `bytes`, readable and writable by the user only, where no file
// is yet: it appears whole or not at all. False when a file was already there (it stays as it
// was, also when it appeared during the write); a failure gives the `Io` error.
Result<bool> create_file_whole(const std::filesystem::path& path, std::string_view bytes);

// Removes the temporary file that an interrupted write of `path` (or, for a link, of the file it
// leads to) left behind. A temporary file a writer is using right now stays. Temporary files
// of the earlier kind, one per write (".NAME." and six letters or digits), go too once nobody
// has changed them for a minute.
void remove_interrupted_write(const std::filesystem::path& path);

}  // namespace quorvin::platform
