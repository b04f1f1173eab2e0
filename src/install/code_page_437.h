#pragma once

#include <string>
#include <string_view>

namespace quorvin {

// Text in the IBM PC character set (code page 437), the ZIP format's default for names,
// converted to UTF-8.
std::string code_page_437_to_utf8(std::string_view bytes);

}  // namespace quorvin
