/*
 * These tests cover check_launcher_update and fetch_launcher_update_status. UpdateFixture writes
 * the updater section of launcher-config.json, and a loopback HTTP server supplies the feed. The
 * tests check that a disabled updater makes no request, and how feed bodies become a
 * LauncherUpdateStatus: trimming, fallbacks, the newer-version test and the message. They also
 * cover the reply JSON, the decode, HTTP and time-limit failures (all reported as Http errors),
 * and reading the client folder's configuration without writing any settings.
 */
#include "update/launcher_update_check.h"

#include <gtest/gtest.h>

#include "support/loopback_server.h"
#include "update_fixture.h"

namespace quorvin {
namespace {

using LauncherUpdateCheck = test::UpdateFixture;

TEST_F(LauncherUpdateCheck, DisabledUpdaterMakesNoRequest) {
  testing::LoopbackServer server;
  // The second pair enables the updater but gives a feed URL of only ASCII and Unicode white
  // space, which must count as not enabled.
  for (const auto& [enabled, feed] : {std::pair{false, server.url("/feed.json")},
                                      std::pair{true, std::string(" \t\xE2\x80\x83 ")}}) {
    set_updater(enabled, feed, " https://dl.example/setup.exe ", " notes ");
    Result<LauncherUpdateStatus> status = check_launcher_update(ctx_);
    ASSERT_TRUE(status.ok()) << status.error().message();
    // While disabled, the configured download URL and notes come back untrimmed, unlike the feed
    // cases below where the fallback URL is trimmed.
    EXPECT_EQ(*status, (LauncherUpdateStatus{"0.1.4", "", false, " https://dl.example/setup.exe ",
                                             " notes ", "Launcher updater is not enabled."}));
  }
  // Zero hits across both iterations proves neither case reached the network.
  EXPECT_EQ(server.hits("/feed.json"), 0);

  // No updater section at all: disabled, with empty texts.
  std::filesystem::remove(ctx_.paths.launcher_config_path);
  // Without a config file the check still succeeds, and every configured text is empty.
  Result<LauncherUpdateStatus> none = check_launcher_update(ctx_);
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(check_launcher_update_reply_json(*none),
            R"({"current_version":"0.1.4","latest_version":"","update_available":false,)"
            R"("download_url":"","notes":"","message":"Launcher updater is not enabled."})");
}

TEST_F(LauncherUpdateCheck, FeedOutcomes) {
  struct Case {
    std::string body;
    std::string updater_download_url;
    LauncherUpdateStatus expected;
  };
  // Case 1 has no version, so the trimmed updater URL is used. Case 2 has a blank latestVersion,
  // so the trimmed version " 0.2 " is used, the blank downloadUrl gives way to the trimmed
  // releaseUrl, and the notes stay untrimmed. Case 3 prefers latestVersion. Case 4 is equal to
  // current, so it is up to date. Case 5 reads a one-string array as the version. Case 6 skips
  // unknown nested fields and compares 10 above 4 numerically. Case 7 has no digits in "beta", so
  // it is not newer.
  const Case cases[] = {
      {"{}", " https://dl.example/fallback.exe ",
       {"0.1.4", "", false, "https://dl.example/fallback.exe", "",
        "Update feed did not include a launcher version."}},
      {R"({"latestVersion":"   ","version":" 0.2 ","downloadUrl":"  ",)"
       R"("releaseUrl":" https://rel.example/r ","notes":" Fixes. "})",
       "https://dl.example/fallback.exe",
       {"0.1.4", "0.2", true, "https://rel.example/r", " Fixes. ", "Launcher 0.2 is available."}},
      {R"({"version":"0.1.4","latestVersion":"0.1.5","downloadUrl":" https://a/b.exe "})", "",
       {"0.1.4", "0.1.5", true, "https://a/b.exe", "", "Launcher 0.1.5 is available."}},
      {R"({"version":"0.1.4","downloadUrl":"https://a/b.exe"})", "",
       {"0.1.4", "0.1.4", false, "https://a/b.exe", "", "Launcher is up to date."}},
      {R"(["0.3.0"])", "", {"0.1.4", "0.3.0", true, "", "", "Launcher 0.3.0 is available."}},
      {R"({"extra":{"deep":[1,{"x":null}]},"more":[[]],"version":"v0.1.10"})", "",
       {"0.1.4", "v0.1.10", true, "", "", "Launcher v0.1.10 is available."}},
      {" \r\n\t{\"version\":\"beta\"} \n", "",
       {"0.1.4", "beta", false, "", "", "Launcher is up to date."}},
  };
  testing::LoopbackServer server;
  for (const Case& c : cases) {
    // The latin1 content type does not stop the body being decoded as JSON.
    server.serve("/feed.json", 200, c.body, "text/plain; charset=latin1");
    // The padded feed URL still reaches the server, so it is trimmed. The "unused" notes never
    // appear in any expected status, because the notes come from the feed.
    set_updater(true, "  " + server.url("/feed.json") + " ", c.updater_download_url, "unused");
    Result<LauncherUpdateStatus> status = fetch_launcher_update_status(ctx_);
    ASSERT_TRUE(status.ok()) << c.body << ": " << status.error().message();
    EXPECT_EQ(*status, c.expected) << c.body;
  }
  // One hit per case shows each call fetches again.
  EXPECT_EQ(server.hits("/feed.json"), static_cast<int>(std::size(cases)));
}

TEST_F(LauncherUpdateCheck, StatusJsonKeepsItsKeyOrderAndEscapes) {
  LauncherUpdateStatus status{"0.1.4", "0.2", true, "https://a/\"b\"", "line\nnext",
                              "Launcher 0.2 is available."};
  // Keys keep this fixed order, and the quote and newline in the values are escaped.
  EXPECT_EQ(check_launcher_update_reply_json(status),
            R"({"current_version":"0.1.4","latest_version":"0.2","update_available":true,)"
            R"("download_url":"https://a/\"b\"","notes":"line\nnext",)"
            R"("message":"Launcher 0.2 is available."})");
}

TEST_F(LauncherUpdateCheck, BrokenFeedsFailWithTheDecodeError) {
  testing::LoopbackServer server;
  set_updater(true, server.url("/feed.json"));
  // A null or numeric version, a duplicate key, a six-string array, a leading byte-order mark,
  // trailing text, a bare string and an empty body must all fail the same way.
  for (const char* body : {R"({"version":null})", R"({"version":2})",
                           R"({"version":"0.2","version":"0.3"})", R"(["1","2","3","4","5","6"])",
                           "\xEF\xBB\xBF{}", "{} x", "\"0.2\"", ""}) {
    server.serve("/feed.json", 200, body);
    Result<LauncherUpdateStatus> status = fetch_launcher_update_status(ctx_);
    ASSERT_FALSE(status.ok()) << body;
    EXPECT_EQ(status.error().kind(), LauncherError::Kind::Http) << body;
    EXPECT_EQ(status.error().message(), "error decoding response body") << body;
  }
}

TEST_F(LauncherUpdateCheck, HttpFailures) {
  testing::LoopbackServer server;
  server.serve("/missing.json", 404, "{\"version\":\"9\"}");
  server.serve("/broken.json", 503, "{\"version\":\"9\"}");
  server.serve("/redirected.json", 200, "{\"version\":\"0.2\"}");
  server.redirect("/moved.json", 302, server.url("/redirected.json"));

  set_updater(true, server.url("/missing.json"));
  Result<LauncherUpdateStatus> missing = fetch_launcher_update_status(ctx_);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind(), LauncherError::Kind::Http);
  // The message names the status code, its reason and the requested URL.
  EXPECT_EQ(missing.error().message(), "HTTP status client error (404 Not Found) for url (" +
                                           server.url("/missing.json") + ")");

  set_updater(true, server.url("/broken.json"));
  EXPECT_EQ(fetch_launcher_update_status(ctx_).error().message(),
            "HTTP status server error (503 Service Unavailable) for url (" +
                server.url("/broken.json") + ")");

  set_updater(true, server.url("/moved.json"));
  // The 302 is followed, and the version comes from the redirect target.
  Result<LauncherUpdateStatus> moved = fetch_launcher_update_status(ctx_);
  ASSERT_TRUE(moved.ok()) << moved.error().message();
  EXPECT_EQ(moved->latest_version, "0.2");

  // A refused connection and an unparsable URL both fail as Http errors with some message.
  for (const std::string& url :
       {testing::LoopbackServer::refused_url("/feed.json"), std::string("not a url")}) {
    set_updater(true, url);
    Result<LauncherUpdateStatus> failed = fetch_launcher_update_status(ctx_);
    ASSERT_FALSE(failed.ok()) << url;
    EXPECT_EQ(failed.error().kind(), LauncherError::Kind::Http) << url;
    EXPECT_FALSE(failed.error().message().empty());
  }
}

TEST_F(LauncherUpdateCheck, BodyDribbledPastTheTimeLimitFails) {
  testing::LoopbackServer server;
  // The body stalls for 8000 ms after its first half, so the fetch must give up before the pause
  // ends.
  server.serve_slow_body("/feed.json", "{\"version\":", std::chrono::milliseconds(8000),
                         "\"0.2\"}");
  set_updater(true, server.url("/feed.json"));
  Result<LauncherUpdateStatus> status = fetch_launcher_update_status(ctx_);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().kind(), LauncherError::Kind::Http);
}

TEST_F(LauncherUpdateCheck, UsesTheStoredClientFolderAndLeavesTheSettingsAlone) {
  testing::LoopbackServer server;
  server.serve("/feed.json", 200, R"({"version":"1.0"})");
  // The local config disables the updater. Only the client folder's config enables it.
  set_updater(false, server.url("/feed.json"));
  // The configuration in the game client folder turns the updater on.
  const std::filesystem::path game = dir_ / "game";
  testing::write_file(game / "launcher-config.json",
                      updater_document(true, server.url("/feed.json"), "", ""));
  ctx_.settings->lock()->client_folder = game.string();

  Result<LauncherUpdateStatus> status = fetch_launcher_update_status(ctx_);
  ASSERT_TRUE(status.ok()) << status.error().message();
  EXPECT_EQ(status->message, "Launcher 1.0 is available.");
  // The client folder in the settings is unchanged, and no settings file is written.
  EXPECT_EQ(ctx_.settings->lock()->client_folder, game.string());
  EXPECT_FALSE(std::filesystem::exists(ctx_.paths.settings_path));
}

TEST_F(LauncherUpdateCheck, BrokenLocalConfigurationFailsTheCheck) {
  testing::write_file(ctx_.paths.launcher_config_path, "{\"updater\":");
  Result<LauncherUpdateStatus> status = check_launcher_update(ctx_);
  ASSERT_FALSE(status.ok());
  // rfind at position 0 returns 0 only when the message starts with this prefix.
  EXPECT_EQ(status.error().message().rfind("Could not read JSON config ", 0), 0u)
      << status.error().message();
}

}  // namespace
}  // namespace quorvin
