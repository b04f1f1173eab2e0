/*
 * Tests deserialize_launcher_config and the news and updater writers. A document may be an object
 * or a positional array. Sections may be missing or null, except news, which must be a sequence
 * when present. Parse errors carry a type description plus line and column. The built-in news list
 * and the fixed field order of the writers are pinned as well.
 */
#include "config/launcher_config.h"

#include <gtest/gtest.h>

#include "build_config.h"
#include "json/writer.h"

namespace quorvin {
namespace {

TEST(LauncherConfig, SectionsMayBeAbsentOrNull) {
  // An empty object and an object whose sections are all null both yield the default config.
  EXPECT_EQ(*deserialize_launcher_config("{}"), LauncherConfig{});
  EXPECT_EQ(*deserialize_launcher_config(R"({"links":null,"updater":null,"server":null,"manifest":null,"theme":null})"),
            LauncherConfig{});
  // Empty objects still make the optional section present. Fields inside links are optional one by
  // one, so rulesUrl can be set while discordUrl stays unset.
  Result<LauncherConfig> c = deserialize_launcher_config(R"({"updater":{},"news":[{}],"links":{"rulesUrl":"r"}})");
  ASSERT_TRUE(c.ok());
  ASSERT_TRUE(c->updater.has_value());
  EXPECT_EQ(*c->updater, UpdaterConfig{});
  ASSERT_EQ(c->news.size(), 1u);
  EXPECT_EQ(c->news[0], NewsItem{});
  EXPECT_EQ(c->links->rules_url, "r");
  EXPECT_FALSE(c->links->discord_url.has_value());
}

TEST(LauncherConfig, ArrayFormsAndFailures) {
  // In array form the fourth element is news, and the three leading nulls leave the earlier
  // sections unset. The news items here are themselves arrays of category and title.
  Result<LauncherConfig> c = deserialize_launcher_config(R"([null,null,null,[["c","t"]]])");
  ASSERT_TRUE(c.ok());
  ASSERT_EQ(c->news.size(), 1u);
  EXPECT_EQ(c->news[0].category, "c");
  EXPECT_EQ(c->news[0].title, "t");
  EXPECT_FALSE(c->server.has_value());

  struct Case {
    std::string text;
    std::string expected;
  };
  // Each message names the offending token and the column where the parser stopped. News rejects
  // null even though the other sections accept it.
  const Case cases[] = {
      {R"({"news":null})", "invalid type: null, expected a sequence at line 1 column 12"},
      {R"({"news":{}})", "invalid type: map, expected a sequence at line 1 column 8"},
      {R"({"news":[],"news":[]})", "duplicate field `news` at line 1 column 17"},
      {R"({"updater":{"enabled":"true"}})",
       "invalid type: string \"true\", expected a boolean at line 1 column 28"},
      {R"({"manifest":"x"})",
       "invalid type: string \"x\", expected struct ClientManifestPatch at line 1 column 15"},
      {R"({"links":[1]})", "invalid type: integer `1`, expected a string at line 1 column 11"},
      {"[null,null,null,[],null,null,1]", "trailing characters at line 1 column 30"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  for (const Case& k : cases) {
    Result<LauncherConfig> r = deserialize_launcher_config(k.text);
    EXPECT_EQ(r.ok() ? "OK" : r.error().message(), k.expected) << k.text;
  }
}

TEST(LauncherConfig, BuiltInNews) {
  std::vector<NewsItem> news = default_news();
  ASSERT_EQ(news.size(), 3u);
  // The news URLs are built from the site URL fixed at build time, so the test compares against it
  // rather than a literal.
  const std::string site = build_config::kSiteUrl;
  EXPECT_EQ(news[0].category, "Open Beta");
  EXPECT_EQ(news[0].title, "Quorvin PvP Shard Returns");
  EXPECT_EQ(news[0].url, site + "/news.html");
  EXPECT_EQ(news[1].title, "Launcher News And Settings Are Live");
  EXPECT_EQ(news[1].url, site + "/changelog.html");
  EXPECT_EQ(news[2].body,
            "Quorvin is open PvP, guild-driven, and cross-realm. Review the shard rules before "
            "entering.");
  EXPECT_EQ(news[2].url, site + "/rules.html");
  for (const NewsItem& item : news) EXPECT_EQ(item.image, "");
}

// Both writers emit every field, including empty ones, in a fixed order, with camelCase keys.
TEST(LauncherConfig, NewsAndUpdaterWriters) {
  std::string out;
  json::Writer writer(out);
  writer.begin_array();
  serialize_news_item(writer, NewsItem{});
  serialize_updater_config(writer, UpdaterConfig{});
  writer.end_array();
  EXPECT_EQ(out,
            R"([{"category":"","title":"","body":"","image":"","url":""},)"
            R"({"enabled":false,"feedUrl":"","downloadUrl":"","notes":""}])");
}

}  // namespace
}  // namespace quorvin
