#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvin {

// Turns a response body into UTF-8 text: the encoding named by the charset parameter of the
// Content-Type value (UTF-8 when there is none, it does not parse or names no known encoding),
// unless the body starts with a UTF-8, UTF-16LE or UTF-16BE byte-order mark, which then decides
// and is removed. Malformed sequences become U+FFFD.
std::string decode_response_text(std::string_view body,
                                 std::optional<std::string_view> content_type);

}  // namespace quorvin
