#pragma once

#include <string_view>

namespace quorvin {

// `text` without the characters of Unicode's White_Space property at either end (tab to
// carriage return, space, U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F,
// U+205F, U+3000). `text` is UTF-8; the characters inside stay.
std::string_view trim_white_space(std::string_view text);

// True when nothing is left of `text` once trimmed.
inline bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

}  // namespace quorvin
