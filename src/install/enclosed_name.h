#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvin {

// The path components of an archive entry name that stays inside the folder it is extracted
// into, or nothing when the name is refused: it holds a NUL character, starts with a root, a
// drive or a share, or its ".." components climb above the top. Both "/" and "\" separate
// components; empty components and "." components are dropped, except a leading ".".
std::optional<std::vector<std::string>> enclosed_name_components(std::string_view name);

// `components` with "." dropped and each ".." taking away the component before it, or nothing
// when a ".." has nothing left to take away.
std::optional<std::vector<std::string>> resolve_relative_components(
    const std::vector<std::string>& components);

}  // namespace quorvin
