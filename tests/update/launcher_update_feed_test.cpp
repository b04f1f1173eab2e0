/*
 * These tests show how deserialize_launcher_update_feed reads feed text. It accepts an object or a
 * one-string array, keeps strings as given, and fails with positioned JSON error messages.
 */
#include "update/launcher_update_feed.h"

#include <gtest/gtest.h>

namespace quorvin {
namespace {

TEST(LauncherUpdateFeed, Forms) {
  // An empty object yields every field empty.
  EXPECT_EQ(*deserialize_launcher_update_feed("{}"), LauncherUpdateFeed{});
  Result<LauncherUpdateFeed> one = deserialize_launcher_update_feed(R"(["0.3.0"])");
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(one->version, "0.3.0");
  EXPECT_EQ(one->latest_version, "");
  Result<LauncherUpdateFeed> full = deserialize_launcher_update_feed(
      "{\"latestVersion\":\"  \",\"version\":\" 0.2 \",\"downloadUrl\":\"d\",\"x\":{\"y\":[1]},"
      "\"releaseUrl\":\"r\",\"notes\":\"n\\u00e9\"}\n");
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(full->version, " 0.2 ");
  EXPECT_EQ(full->latest_version, "  ");
  EXPECT_EQ(full->release_url, "r");
  EXPECT_EQ(full->notes, "n\xC3\xA9");
  // A leading byte-order mark is rejected at column 1.
  EXPECT_EQ(deserialize_launcher_update_feed("\xEF\xBB\xBF{}").error().message(),
            "expected value at line 1 column 1");
  EXPECT_EQ(deserialize_launcher_update_feed("[1]").error().message(),
            "invalid type: integer `1`, expected a string at line 1 column 2");
  EXPECT_EQ(deserialize_launcher_update_feed("3").error().message(),
            "invalid type: integer `3`, expected struct LauncherUpdateFeed at line 1 column 1");
}

}  // namespace
}  // namespace quorvin
