// How a string is shown in "invalid type: string ...": the escapes of a debug text, with the
// characters that extend a grapheme or do not print written as \u{hex}.
#include <gtest/gtest.h>

#include <string>

#include "base/utf8.h"
#include "json/error.h"
#include "json/escaped_characters.h"

namespace quorvin::json {
namespace {

std::string utf8(char32_t c) {
  std::string out;
  append_utf8(out, c);
  return out;
}

TEST(ShownString, EachCharacterIsShownAsTheReferenceDoes) {
  struct Case {
    char32_t code_point;
    std::string shown;  // empty: written as it is
  };
  const Case cases[] = {
      // The escapes of a debug text.
      {U'"', "\\\""}, {U'\\', "\\\\"}, {U'\t', "\\t"}, {U'\r', "\\r"}, {U'\n', "\\n"},
      {U'\0', "\\0"}, {0x0C, "\\u{c}"}, {0x1F, "\\u{1f}"}, {0x7F, "\\u{7f}"},
      // Printable characters, the ASCII space among them.
      {U' ', ""}, {U'a', ""}, {U'~', ""}, {0xE9, ""}, {0xA1, ""}, {0x20AC, ""},
      {0x0903, ""},  // a spacing mark that does not extend a grapheme
      {0x4E00, ""}, {0x9FFF, ""}, {0xAC00, ""}, {0xD7A3, ""},  // inside ranged blocks
      {0x1F600, ""}, {0x20000, ""}, {0x2A6DF, ""}, {0x30000, ""}, {0xFFFD, ""},
      // Grapheme-extending characters.
      {0x0301, "\\u{301}"}, {0x0345, "\\u{345}"}, {0x0483, "\\u{483}"}, {0x034F, "\\u{34f}"},
      {0x09BE, "\\u{9be}"},    // a spacing mark that extends a grapheme
      {0x20DD, "\\u{20dd}"},   // an enclosing mark
      {0xFE0F, "\\u{fe0f}"}, {0x1D165, "\\u{1d165}"}, {0xE0100, "\\u{e0100}"},
      // Characters that do not print: Cc, Cf, Co, Cn, Zl, Zp and the other spaces.
      {0x80, "\\u{80}"}, {0x85, "\\u{85}"}, {0x9F, "\\u{9f}"},
      {0xAD, "\\u{ad}"}, {0x061C, "\\u{61c}"}, {0x200D, "\\u{200d}"}, {0x2066, "\\u{2066}"},
      {0xFEFF, "\\u{feff}"}, {0xE0001, "\\u{e0001}"},
      {0xE000, "\\u{e000}"}, {0xF8FF, "\\u{f8ff}"}, {0xF0000, "\\u{f0000}"},
      {0x10FFFD, "\\u{10fffd}"},
      {0x0378, "\\u{378}"}, {0xD7A4, "\\u{d7a4}"}, {0xFFFF, "\\u{ffff}"},
      {0x2A6E0, "\\u{2a6e0}"}, {0xE0080, "\\u{e0080}"}, {0x10FFFF, "\\u{10ffff}"},
      {0x2028, "\\u{2028}"}, {0x2029, "\\u{2029}"},
      {0xA0, "\\u{a0}"}, {0x1680, "\\u{1680}"}, {0x2007, "\\u{2007}"}, {0x202F, "\\u{202f}"},
      {0x3000, "\\u{3000}"},
  };
  for (const Case& c : cases) {
    std::string raw = utf8(c.code_point);
    std::string shown = c.shown.empty() ? raw : c.shown;
    EXPECT_EQ(found::string("<" + raw + ">"), "string \"<" + shown + ">\"")
        << "U+" << std::hex << static_cast<unsigned>(c.code_point);
  }
}

TEST(ShownString, IssueExampleReadsAsTheReferenceShowsIt) {
  EXPECT_EQ(invalid_type(found::string("\xC2\xA0"), "u16"),
            "invalid type: string \"\\u{a0}\", expected u16");
  // Combining marks after a base letter are escaped too, not only at the start.
  EXPECT_EQ(found::string("e\xCC\x81x\xD2\x83"), "string \"e\\u{301}x\\u{483}\"");
}

TEST(EscapedCharacterTable, RangesAreSortedDisjointAndMerged) {
  ASSERT_FALSE(kEscapedCharacterRanges.empty());
  EXPECT_FALSE(kEscapedCharactersUnicodeVersion.empty());
  std::uint32_t previous_end = 0;
  bool first = true;
  for (const CodePointRange& r : kEscapedCharacterRanges) {
    EXPECT_LE(r.first, r.last);
    EXPECT_LT(r.last, 0x110000u);
    if (!first) {
      EXPECT_GT(r.first, previous_end + 1) << "ranges touch or overlap at " << r.first;
    }
    previous_end = r.last;
    first = false;
  }
}

// The count of escaped characters among those a JSON string may hold as they are (every
// scalar value but the controls below U+0020, '"' and '\\'). The figures were counted apart
// from this code: for Unicode 17.0 the issue's comparison (954,502 characters the reference
// escapes and earlier versions of this reader did not, plus the 52 those already escaped), for
// Unicode 15.0 by a separate script over the same data files.
TEST(EscapedCharacterTable, CountMatchesTheFiguresCountedElsewhere) {
  std::size_t count = 0;
  for (char32_t c = 0x20; c < 0x110000; ++c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c == U'"' || c == U'\\') continue;
    if (shown_as_unicode_escape(c)) ++count;
  }
  if (kEscapedCharactersUnicodeVersion == "15.0.0") {
    EXPECT_EQ(count, 965'062u);
  } else if (kEscapedCharactersUnicodeVersion.starts_with("17.0.")) {
    EXPECT_EQ(count, 954'554u);
  } else {
    GTEST_SKIP() << "no independent count for Unicode " << kEscapedCharactersUnicodeVersion
                 << " (" << count << " escaped)";
  }
}

}  // namespace
}  // namespace quorvin::json
