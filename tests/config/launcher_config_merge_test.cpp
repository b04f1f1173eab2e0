/*
 * Tests that merging a parsed launcher config document into an already loaded config changes only
 * what the document supplies. Each test parses JSON with document_of, starts from starting_config,
 * calls merge_launcher_config and checks which fields moved. Server and link texts are trimmed and
 * skipped when blank, and zero ports are skipped. News is replaced only by a non-empty list, the
 * updater section replaces the old one whole, and theme texts overwrite untrimmed when they are
 * not blank.
 */
#include "config/launcher_config_merge.h"

#include <gtest/gtest.h>

namespace quorvin {
namespace {

// Records a test failure on a parse error but still returns an empty config, so the calling test
// runs on and reports its own checks too.
LauncherConfig document_of(std::string_view json) {
  auto document = deserialize_launcher_config(json);
  EXPECT_TRUE(document.ok()) << document.error().message();
  return document.ok() ? std::move(document).value() : LauncherConfig{};
}

// Gives host, news and updater non-default values, so each test can tell whether a merge kept them
// or replaced them.
LoadedConfig starting_config() {
  LoadedConfig loaded;
  loaded.server.host = "play.example";
  loaded.news = default_news();
  loaded.updater = {true, "https://feed", "https://dl", "notes"};
  return loaded;
}

TEST(MergeLauncherConfig, ServerTakesNonBlankTextsTrimmedAndNonZeroPorts) {
  LoadedConfig loaded = starting_config();
  // Blank host and zero tcpPort leave the loaded values (play.example, default 10300). The name "
  // Shard " is trimmed to "Shard", and 5000 is taken. The empty description and null clientVersion
  // leave "" and "1.65".
  merge_launcher_config(document_of(R"({"server":{"name":" Shard ","host":"   ","tcpPort":0,
      "udpPort":5000,"description":"","clientVersion":null}})"), loaded);
  EXPECT_EQ(loaded.server.name, "Shard");
  EXPECT_EQ(loaded.server.host, "play.example");
  EXPECT_EQ(loaded.server.tcp_port, 10300);
  EXPECT_EQ(loaded.server.udp_port, 5000);
  EXPECT_EQ(loaded.server.description, "");
  EXPECT_EQ(loaded.server.client_version, "1.65");
}

TEST(MergeLauncherConfig, LinksWinOverTheSameDocumentsManifest) {
  LoadedConfig loaded = starting_config();
  // The document carries both a links and a manifest section. Non-blank links texts win over the
  // manifest's. The blank statusUrl in links falls back to the manifest's value, and updatesUrl
  // "u" exists only in links.
  merge_launcher_config(document_of(R"({
      "links":{"discordUrl":" https://links/discord ","statusUrl":"  ","updatesUrl":"u"},
      "manifest":{"discordUrl":"https://manifest/discord","statusUrl":"https://manifest/s"}})"),
                        loaded);
  EXPECT_EQ(loaded.manifest.discord_url, "https://links/discord");
  EXPECT_EQ(loaded.manifest.status_url, "https://manifest/s");
  EXPECT_EQ(loaded.manifest.updates_url, "u");
}

TEST(MergeLauncherConfig, NewsReplacedOnlyByANonEmptyList) {
  LoadedConfig loaded = starting_config();
  // An empty news array counts as no news and leaves the built-in list in place.
  merge_launcher_config(document_of(R"({"news":[]})"), loaded);
  EXPECT_EQ(loaded.news, default_news());
  // News items may be objects or positional arrays. ["Cat","Two"] fills category and then title,
  // and the other fields stay empty.
  merge_launcher_config(document_of(R"({"news":[{"title":"One"},["Cat","Two"]]})"), loaded);
  ASSERT_EQ(loaded.news.size(), 2u);
  EXPECT_EQ(loaded.news[0], (NewsItem{"", "One", "", "", ""}));
  EXPECT_EQ(loaded.news[1], (NewsItem{"Cat", "Two", "", "", ""}));
}

TEST(MergeLauncherConfig, UpdaterReplacedWholeAsRead) {
  LoadedConfig loaded = starting_config();
  // An absent updater section leaves the enabled updater from starting_config untouched.
  merge_launcher_config(document_of(R"({})"), loaded);
  EXPECT_TRUE(loaded.updater.enabled);
  merge_launcher_config(document_of(R"({"updater":{}})"), loaded);
  EXPECT_EQ(loaded.updater, UpdaterConfig{});
  merge_launcher_config(document_of(R"({"updater":{"enabled":true,"feedUrl":" f "}})"), loaded);
  EXPECT_EQ(loaded.updater, (UpdaterConfig{true, " f ", "", ""}));
}

TEST(MergeLauncherConfig, ThemeTakesNonBlankTextsUntrimmed) {
  ThemeConfig target;
  target.background_image = "old.png";
  target.colors.gold = "#aa0";
  target.colors.ink = "#000";
  ThemeConfig incoming;
  incoming.background_image = "  ";
  incoming.logo = " logo.png ";
  incoming.colors.gold = " #ff0 ";
  incoming.colors.muted = "grey";
  // Unlike server and link texts, theme texts are copied with their surrounding spaces kept. Only
  // all-blank incoming texts, such as background_image, are skipped.
  merge_theme(target, incoming);
  EXPECT_EQ(target.background_image, "old.png");
  EXPECT_EQ(target.logo, " logo.png ");
  EXPECT_EQ(target.colors.gold, " #ff0 ");
  EXPECT_EQ(target.colors.ink, "#000");
  EXPECT_EQ(target.colors.muted, "grey");

  LoadedConfig loaded = starting_config();
  // The colors section in array form maps positionally, with gold first and gold_bright second.
  merge_launcher_config(document_of(R"({"theme":{"featureImage":"f.png","colors":["g","gb"]}})"),
                        loaded);
  EXPECT_EQ(loaded.theme.feature_image, "f.png");
  EXPECT_EQ(loaded.theme.colors.gold_bright, "gb");
}

}  // namespace
}  // namespace quorvin
