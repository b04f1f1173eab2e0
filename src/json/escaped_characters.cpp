#include "json/escaped_characters.h"

#include <algorithm>

namespace quorvin::json {

bool shown_as_unicode_escape(char32_t c) {
  const auto code = static_cast<std::uint32_t>(c);
  // The first range ending at or after `c`.
  auto it = std::lower_bound(kEscapedCharacterRanges.begin(), kEscapedCharacterRanges.end(), code,
                             [](const CodePointRange& r, std::uint32_t v) { return r.last < v; });
  return it != kEscapedCharacterRanges.end() && it->first <= code;
}

}  // namespace quorvin::json
