#include "base/text.h"

#include <gtest/gtest.h>

namespace quorvin {
namespace {

TEST(Text, TrimRemovesUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(trim(" \t\n\v\f\r a b \r\n"), "a b");
  // U+0085, U+00A0, U+1680, U+2000, U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
  EXPECT_EQ(trim("\xC2\x85\xC2\xA0\xE1\x9A\x80\xE2\x80\x80\xE2\x80\x8A" "x"
                 "\xE2\x80\xA8\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\x9F\xE3\x80\x80"),
            "x");
  // U+FEFF and U+200B are not white space; nor is a stray byte.
  EXPECT_EQ(trim("\xEF\xBB\xBF x"), "\xEF\xBB\xBF x");
  EXPECT_EQ(trim("x\xE2\x80\x8B"), "x\xE2\x80\x8B");
  EXPECT_EQ(trim(" \xA0"), "\xA0");
  EXPECT_EQ(trim("   "), "");
}

TEST(Text, AsciiCase) {
  EXPECT_EQ(to_ascii_lower("AbZ\xC3\x89"), "abz\xC3\x89");
  EXPECT_TRUE(equals_ignore_ascii_case("Alpha", "aLPHA"));
  EXPECT_FALSE(equals_ignore_ascii_case("\xC3\x89", "\xC3\xA9"));
  EXPECT_FALSE(equals_ignore_ascii_case("a", "ab"));
}

TEST(Text, DocumentTextSkipsLeadingMarksThenTrims) {
  EXPECT_EQ(document_text("\xEF\xBB\xBF\xEF\xBB\xBF{}\n"), "{}");
  EXPECT_EQ(document_text("  {} \xC2\xA0"), "{}");
  EXPECT_EQ(document_text("\t\xEF\xBB\xBF{}"), "\xEF\xBB\xBF{}");
  EXPECT_EQ(document_text(""), "");
}

}  // namespace
}  // namespace quorvin
