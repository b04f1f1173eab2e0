/*
 * Decodes, checks, repairs and encodes UTF-8. Validation walks the text with decode_utf8, which
 * builds the value and then rejects overlong forms, surrogates and values above U+10FFFF. The
 * lossy conversion uses sequence_length instead. Its narrowed second-byte ranges find where each
 * maximal ill-formed subpart ends, so one U+FFFD replaces exactly that span.
 */
#include "base/utf8.h"

#include <cstddef>

namespace quorvin {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence starting at `at`, or 0 when it is ill-formed; `bad_end`
// receives the end of the maximal ill-formed subpart in that case.
std::size_t sequence_length(std::string_view s, std::size_t at, std::size_t& bad_end) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  // Leads C0, C1 and F5 to FF, and bare continuation bytes, start no sequence, so each is a
  // one-byte bad part.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // The narrowed second-byte range rejects overlong forms (E0, F0), surrogates (ED) and values
    // past U+10FFFF (F4) at their first continuation byte. For example, E0 80 gives bad_end = at +
    // 1.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    bad_end = at + 1;
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    std::size_t pos = at + i;
    unsigned char lo = i == 1 ? low : 0x80;
    unsigned char hi = i == 1 ? high : 0xBF;
    // A missing or out-of-range byte ends the bad part just before itself. E2 82 41 gives one
    // U+FFFD for E2 82, and the 41 is then copied as A.
    if (pos >= s.size() || byte(pos) < lo || byte(pos) > hi) {
      bad_end = pos;
      return 0;
    }
  }
  return length;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t bad_end = 0;
    std::size_t length = sequence_length(bytes, at, bad_end);
    if (length == 0) {
      out += kReplacement;
      at = bad_end;
    } else {
      out.append(bytes.substr(at, length));
      at += length;
    }
  }
  return out;
}

void append_utf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

std::size_t decode_utf8(std::string_view s, std::size_t i, char32_t& c) {
  unsigned char b = static_cast<unsigned char>(s[i]);
  // The lead byte's top bits choose the length: 0xxxxxxx gives 1, 110xxxxx 2, 1110xxxx 3 and
  // 11110xxx 4. Any other lead, a continuation byte included, gives 0. `i` must be below s.size().
  std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > s.size()) return 0;
  char32_t value = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (std::size_t k = 1; k < len; ++k) {
    unsigned char cont = static_cast<unsigned char>(s[i + k]);
    if ((cont & 0xC0) != 0x80) return 0;
    value = (value << 6) | (cont & 0x3F);
  }
  // The smallest value for each length rejects overlong forms: C0 80 decodes to 0, which is below
  // 0x80, so it gives 0.
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[len] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  c = value;
  return len;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    std::size_t len = decode_utf8(text, i, c);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

}  // namespace quorvin
