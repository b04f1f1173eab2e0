/*
 * Tests theme config parsing, in which unknown keys are ignored and colors may be an object or a
 * positional array. It also covers the errors for null colors, duplicate fields and too many
 * colors, and the writer's fixed output order.
 */
#include "config/theme_config.h"

#include <gtest/gtest.h>

#include "json/writer.h"

namespace quorvin {
namespace {

TEST(ThemeConfig, ReadingRules) {
  EXPECT_EQ(*deserialize_theme_config("{}"), ThemeConfig{});
  EXPECT_EQ(*deserialize_theme_config("[]"), ThemeConfig{});
  // Keys are case-sensitive, so "Logo" is ignored. Only gold is set among the colors.
  Result<ThemeConfig> gold = deserialize_theme_config(R"({"colors":{"gold":"#fff"},"Logo":"x"})");
  ASSERT_TRUE(gold.ok());
  ThemeConfig expected;
  expected.colors.gold = "#fff";
  EXPECT_EQ(*gold, expected);

  // The array form fills the colors in order. Colors without an element stay empty.
  Result<ThemeConfig> pair = deserialize_theme_config(R"({"colors":["a","b"]})");
  ASSERT_TRUE(pair.ok());
  EXPECT_EQ(pair->colors.gold, "a");
  EXPECT_EQ(pair->colors.gold_bright, "b");
  EXPECT_EQ(pair->colors.muted, "");

  EXPECT_EQ(deserialize_theme_config(R"({"colors":null})").error().message(),
            "invalid type: null, expected struct ThemeColors at line 1 column 14");
  EXPECT_EQ(deserialize_theme_config(R"({"newsImage":"a","newsImage":"b"})").error().message(),
            "duplicate field `newsImage` at line 1 column 28");
  // Seven colors are accepted. The eighth element "h" starts at column 40, where the error is
  // reported.
  EXPECT_EQ(deserialize_theme_config(R"({"colors":["a","b","c","d","e","f","g","h"]})").error().message(),
            "trailing characters at line 1 column 40");
}

TEST(ThemeConfig, Writer) {
  std::string out;
  json::Writer writer(out);
  serialize_theme_config(writer, ThemeConfig{});
  // Every field is written, even when empty, with colors nested in the same order as the array
  // form.
  EXPECT_EQ(out,
            R"({"backgroundImage":"","featureImage":"","newsImage":"","logo":"",)"
            R"("colors":{"gold":"","goldBright":"","red":"","redHot":"","ink":"","text":"","muted":""}})");
}

}  // namespace
}  // namespace quorvin
