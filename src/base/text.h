#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvin {

// True for the characters with the Unicode White_Space property.
bool is_white_space(char32_t c);

// The text without its leading and trailing White_Space characters (UTF-8; bytes that do not
// form a character count as non-space).
std::string_view trim(std::string_view text);

// A to Z mapped onto a to z; every other byte unchanged.
std::string to_ascii_lower(std::string_view text);

// Equal when the lengths match and the bytes match once A to Z are mapped onto a to z.
bool equals_ignore_ascii_case(std::string_view a, std::string_view b);

// The text of a JSON document file as the readers get it: every U+FEFF at the very start
// skipped, then White_Space trimmed from both ends. A U+FEFF after white space stays.
std::string_view document_text(std::string_view file_text);

}  // namespace quorvin
