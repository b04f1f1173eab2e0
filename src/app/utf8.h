#pragma once

#include <string>
#include <string_view>

namespace quorvin {

// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or code points above
// U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// `bytes` as UTF-8 text: every maximal ill-formed subsequence becomes U+FFFD, the replacement
// character; well-formed text comes back unchanged.
std::string utf8_lossy(std::string_view bytes);

}  // namespace quorvin
