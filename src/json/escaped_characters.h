#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quorvin::json {

struct CodePointRange {
  std::uint32_t first;
  std::uint32_t last;  // inclusive
};

// The characters a debug text writes as \u{hex}: those that extend a grapheme, and those that
// do not print (control, format, surrogate, private-use, unassigned, line and paragraph
// separators, and every space but the ASCII one). Sorted, disjoint, merged ranges generated at
// build time from Unicode's data files.
extern const std::span<const CodePointRange> kEscapedCharacterRanges;
// The Unicode version of the data the table was made from, such as "15.0.0".
extern const std::string_view kEscapedCharactersUnicodeVersion;

// Whether `c` is in kEscapedCharacterRanges.
bool shown_as_unicode_escape(char32_t c);

}  // namespace quorvin::json
