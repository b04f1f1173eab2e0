/*
 * Turns theme image values into addresses the page can load, once every theme source has been
 * merged. resolve_theme_images runs resolve_asset_url on each image. That keeps URLs and rooted
 * paths as they are, and turns a file that exists in the theme folder into a file URL built by
 * path_to_file_url.
 */
#include "config/theme_images.h"

#include <array>
#include <system_error>

#include "base/text.h"
#include "base/utf8.h"
#include "platform/path_text.h"

namespace quorvin {

std::string path_to_file_url(const std::filesystem::path& path) {
  const std::string text = utf8_lossy(path.native());
  std::string url = text.starts_with('/') ? "file://" : "file:///";
  for (char c : text) {
    if (c == '\\') {
      url += '/';
    } else if (c == ' ') {
      url += "%20";
    } else {
      url += c;
    }
  }
  return url;
}

std::string resolve_asset_url(std::string_view value, const std::filesystem::path& theme_dir) {
  const std::string_view trimmed = trim(value);
  if (trimmed.empty()) return {};
  // The prefix "/" keeps rooted paths, and "./" keeps paths meant to be relative to the page.
  constexpr std::array<std::string_view, 5> kKeptAsWritten{"http://", "https://", "file://",
                                                           "./", "/"};
  for (std::string_view prefix : kKeptAsWritten) {
    if (trimmed.starts_with(prefix)) return std::string(trimmed);
  }
  // A relative name is written as on Windows: a backslash separates folders.
  const std::filesystem::path candidate = theme_dir / path_from_windows_text(trimmed);
  std::error_code error;
  // The error-code form keeps a missing folder or an access error from throwing. Any such error
  // counts as "not a file", and the trimmed value is returned as it is.
  if (std::filesystem::is_regular_file(candidate, error)) return path_to_file_url(candidate);
  return std::string(trimmed);
}

void resolve_theme_images(ThemeConfig& theme, const std::filesystem::path& theme_dir) {
  theme.background_image = resolve_asset_url(theme.background_image, theme_dir);
  theme.feature_image = resolve_asset_url(theme.feature_image, theme_dir);
  theme.news_image = resolve_asset_url(theme.news_image, theme_dir);
  theme.logo = resolve_asset_url(theme.logo, theme_dir);
}

}  // namespace quorvin
