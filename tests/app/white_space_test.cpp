#include "app/white_space.h"

#include <gtest/gtest.h>

namespace quorvin {
namespace {

TEST(WhiteSpace, TrimsUnicodeWhiteSpaceAtBothEndsOnly) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {" \t\n\v\f\r", ""},
      {"  a b  ", "a b"},
      {"\xC2\xA0x\xC2\x85", "x"},                           // no-break space, next line
      {"\xE3\x80\x80\xE2\x80\x8Ax\xE2\x80\xAF\xE2\x81\x9F", "x"},  // ideographic, hair, ...
      {"\xE1\x9A\x80x\xE2\x80\xA8\xE2\x80\xA9", "x"},
      {"\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},                   // U+FEFF is not white space
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},                   // nor is U+200B
      {"a\xC2\xA0" "b", "a\xC2\xA0" "b"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(trim_white_space(in), out);
  EXPECT_TRUE(is_blank("\xE2\x80\x80 "));
  EXPECT_FALSE(is_blank(" . "));
}

}  // namespace
}  // namespace quorvin
