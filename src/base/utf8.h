#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvin {

// Decodes the UTF-8 character starting at byte `i`: its length in bytes, or 0 when the bytes
// there form no character (overlong forms, surrogates and values above U+10FFFF included).
std::size_t decode_utf8(std::string_view text, std::size_t i, char32_t& c);

bool is_valid_utf8(std::string_view text);

// `bytes` as UTF-8 text: every maximal ill-formed subsequence becomes U+FFFD, the replacement
// character; well-formed text comes back unchanged.
std::string utf8_lossy(std::string_view bytes);

// Appends the UTF-8 form of one Unicode scalar value.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace quorvin
