#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "config/theme_config.h"

namespace quorvin {

// A file URL the page can load: the path as text (unshowable characters as U+FFFD), every "\"
// turned into "/", every space into "%20", behind "file:///" ("file://" for a path that already
// starts with "/"). Nothing else is escaped.
std::string path_to_file_url(const std::filesystem::path& path);

// One theme image value as the page should load it: blank gives the empty text; an http(s) or
// file URL, or a value starting with "./" or "/", stays as it is (trimmed); any other value
// names a file of the theme folder and becomes its file URL when that file exists, else stays.
std::string resolve_asset_url(std::string_view value, const std::filesystem::path& theme_dir);

// resolve_asset_url on the four images of the theme; the colours stay as they are.
void resolve_theme_images(ThemeConfig& theme, const std::filesystem::path& theme_dir);

}  // namespace quorvin
