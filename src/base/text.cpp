/*
 * Trims Unicode White_Space from UTF-8 text one decoded character at a time, forward from the
 * start and backward from the end. A byte that does not decode stops the scan. For JSON documents,
 * leading byte-order marks are removed before trimming. ASCII-only lowering and case-blind
 * comparison sit beside it.
 */
#include "base/text.h"

#include "base/utf8.h"

namespace quorvin {

namespace {

// Length of the White_Space character ending at `end`, or 0.
std::size_t space_before(std::string_view s, std::size_t end) {
  // Every White_Space character is at most three bytes long, so only lengths 1 to 3 are tried. The
  // first length that decodes exactly up to `end` decides: a trailing 0x20 gives 1, and a trailing
  // U+3000 (E3 80 80) gives 3.
  for (std::size_t len = 1; len <= 3 && len <= end; ++len) {
    char32_t c = 0;
    if (decode_utf8(s, end - len, c) == len) return is_white_space(c) ? len : 0;
  }
  return 0;
}

}  // namespace

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

std::string_view trim(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    char32_t c = 0;
    std::size_t len = decode_utf8(text, begin, c);
    if (len == 0 || !is_white_space(c)) break;
    begin += len;
  }
  std::size_t end = text.size();
  // The backward scan never passes begin, so text made only of spaces gives an empty view.
  while (end > begin) {
    std::size_t len = space_before(text, end);
    if (len == 0) break;
    end -= len;
  }
  return text.substr(begin, end - begin);
}

std::string to_ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool equals_ignore_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
    if (x != y) return false;
  }
  return true;
}

std::string_view document_text(std::string_view file_text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // Repeated marks are all skipped. U+FEFF is not White_Space, so a mark after leading spaces
  // survives the trim.
  while (file_text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
    file_text.remove_prefix(kByteOrderMark.size());
  return trim(file_text);
}

}  // namespace quorvin
