/*
 * Converts between paths and UTF-8 text. The bytes pass through unchanged as the path's native
 * form; Windows text only has its backslashes turned into slashes first.
 */
#include "platform/path_text.h"

#include "base/utf8.h"

namespace quorvin {

std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(
      std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::filesystem::path path_from_windows_text(std::string_view text) {
  std::string separated(text);
  for (char& c : separated) {
    if (c == '\\') c = '/';
  }
  return path_from_utf8(separated);
}

std::string path_to_utf8_lossy(const std::filesystem::path& path) {
  return utf8_lossy(path.native());
}

}  // namespace quorvin
