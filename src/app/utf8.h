#pragma once

#include <string>
#include <string_view>

namespace quorvin {

// `bytes` as UTF-8 text: every maximal ill-formed subsequence becomes U+FFFD, the replacement
// character; well-formed text comes back unchanged.
std::string utf8_lossy(std::string_view bytes);

// Appends the UTF-8 form of one Unicode scalar value.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace quorvin
