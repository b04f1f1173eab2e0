#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace quorvin {

// The game's option files are edited as lines. A line ends at a line feed, and a carriage
// return right before it goes with it; text after the last line feed is a last line; empty
// text has no lines. Bytes that are not UTF-8 stay as they are.
std::vector<std::string> split_option_lines(std::string_view text);

// The lines joined with line feeds, with one line feed at the end.
std::string join_option_lines(const std::vector<std::string>& lines);

// Reads the file's lines (a missing file has none), lets `edit` change them and writes them
// back as the file's whole content, also when nothing changed (platform::save_file_whole: a
// missing file is created, a read-only one fails, a failed write keeps the old content).
// Failure: `Io` with the system's text; a file that cannot be read is not written.
Status rewrite_option_file(const std::filesystem::path& path,
                           const std::function<void(std::vector<std::string>&)>& edit);

}  // namespace quorvin
