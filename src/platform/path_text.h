#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quorvin {

// A path from UTF-8 text, and a path's text as UTF-8 with U+FFFD in place of what is not
// valid Unicode.
std::filesystem::path path_from_utf8(std::string_view text);

// A folder or file text written as on Windows (client folders, install targets and file names
// of the manifest, which use backslashes) as a path of this system: here each backslash
// separates names, as it does on Windows.
std::filesystem::path path_from_windows_text(std::string_view text);
std::string path_to_utf8_lossy(const std::filesystem::path& path);

}  // namespace quorvin
