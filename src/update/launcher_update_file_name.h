#pragma once

#include <string>
#include <string_view>

namespace quorvin {

// The text with only ASCII letters, ASCII digits, "-", "." and "_" kept, in their order;
// nothing is decoded or replaced. May be empty.
std::string sanitize_file_name(std::string_view text);

// The file name of a downloaded launcher installer: the sanitized last path segment of the URL
// (cut at its first "?") when it ends with ".exe" in any case, else
// "QuorvinLauncher_{version}_x64-setup.exe" with the sanitized version, else
// "QuorvinLauncher-update.exe". Never empty.
std::string launcher_update_file_name(std::string_view installer_url, std::string_view version);

}  // namespace quorvin
