/*
 * Drives bootstrap_state over a temporary launcher folder and data folder through an AppState
 * whose settings sit behind a lock. The tests cover the blank-folder fallback to the expanded
 * recommended path, news from the game folder, the remote manifest, and shard probing against the
 * configured server. They also cover status URL precedence, errors from unreadable local
 * documents, package availability, and the exact reply layout. A final test shows the settings
 * lock is released before network probes.
 */
#include "status/bootstrap_state.h"

#include <gtest/gtest.h>

#include <future>

#include "support/launcher_paths_in.h"
#include "support/loopback_server.h"
#include "support/scratch.h"
#include "support/tcp_listener.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;
using testing::LoopbackServer;
using testing::read_file;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_file;

// A launcher folder with its documents, a data folder, and an AppState over them. The server
// document points the live target at a closed loopback port so that no probe leaves the host.
class BootstrapStateCommand : public ::testing::Test {
 protected:
  BootstrapStateCommand() {
    // The paths, folders and server document must exist before make_app_state builds the context
    // over them.
    LauncherPaths paths = testing::launcher_paths_in(dir_ / "launcher", dir_ / "data");
    fs::create_directories(paths.install_root);
    write_file(paths.server_path, R"({"host":"127.0.0.1","tcpPort":)" +
                                      std::to_string(testing::refused_tcp_port()) + "}");
    // This is the value that %QUORVIN_TEST_HOME% in a manifest path expands to.
    env_.set("QUORVIN_TEST_HOME", dir_.path().string());
    ctx_ = make_app_state(paths, LauncherSettings{});
  }

  void write_manifest(const std::string& json) { write_file(ctx_.paths.manifest_path, json); }
  // Writes go through the lock and replace the whole settings struct.
  void set_settings(const LauncherSettings& settings) { *ctx_.settings->lock() = settings; }
  LauncherSettings stored_settings() { return *ctx_.settings->lock(); }

  // With these two files a folder passes the client check, as the tests below rely on.
  static void make_client(const fs::path& folder) {
    write_file(folder / "connect.exe", "connect");
    write_file(folder / "game1127.dll", "game");
  }

  BootstrapState run() {
    Result<BootstrapState> state = bootstrap_state(ctx_);
    EXPECT_TRUE(state.ok()) << state.error().message();
    // On failure the test goes on with an empty state after reporting the error.
    return state.ok() ? *state : BootstrapState{};
  }

  // dir_ is declared first because the constructor uses it. ctx_ is last, so it is destroyed
  // before the folder it points into.
  TempDir dir_;
  ScopedEnv env_;
  AppState ctx_;
};

TEST_F(BootstrapStateCommand, BlankFolderTakesTheExpandedRecommendedPathInTheCopyOnly) {
  write_manifest(R"({"recommendedInstallPath":"%QUORVIN_TEST_HOME%/Client"})");
  const fs::path client = dir_ / "Client";
  make_client(client);
  // An empty folder and a whitespace-only folder both count as blank.
  for (const char* folder : {"", " \t\u3000"}) {
    LauncherSettings settings;
    settings.client_folder = folder;
    set_settings(settings);

    const BootstrapState state = run();
    // Only the reply's copy takes the expanded path. The stored setting keeps what was set, and no
    // settings file is written.
    EXPECT_EQ(state.settings.client_folder, client.string());
    EXPECT_TRUE(state.client.ok) << state.client.message;
    EXPECT_EQ(state.client.connect_exe, (client / "connect.exe").string());
    EXPECT_EQ(stored_settings().client_folder, folder);
  }
  EXPECT_FALSE(fs::exists(ctx_.paths.settings_path));
}

TEST_F(BootstrapStateCommand, FolderWithSpacesIsUsedUnchanged) {
  // A folder whose name ends in spaces holds a client and a launcher configuration.
  const fs::path client = dir_ / "Client  ";
  make_client(client);
  write_file(client / "launcher-config.json",
             R"({"news":[{"category":"Patch","title":"From the game folder"}]})");
  LauncherSettings settings;
  settings.client_folder = client.string();
  set_settings(settings);

  const BootstrapState state = run();
  // Trailing spaces in the folder name are kept, so the path is used as given.
  EXPECT_EQ(state.settings.client_folder, client.string());
  EXPECT_TRUE(state.client.ok) << state.client.message;
  ASSERT_EQ(state.news.size(), 1u);
  EXPECT_EQ(state.news[0].title, "From the game folder");
  EXPECT_NE(state.config_source.find("game root launcher-config: "), std::string::npos);
}

TEST_F(BootstrapStateCommand, OnlyTheLocalManifestsRecommendedPathStandsIn) {
  LoopbackServer server;
  server.serve("/manifest.json", 200, R"({"recommendedInstallPath":"/elsewhere"})");
  // The local manifest has a blank recommended path and a remote manifest URL, which is fetched
  // once.
  write_manifest(R"({"recommendedInstallPath":"","remoteManifestUrl":")" +
                 server.url("/manifest.json") + R"("})");

  const BootstrapState state = run();
  EXPECT_EQ(server.hits("/manifest.json"), 1);
  EXPECT_EQ(state.manifest.recommended_install_path, "/elsewhere");
  // The remote manifest's recommended path shows in the reply manifest but does not fill the blank
  // folder.
  EXPECT_EQ(state.settings.client_folder, "");
  EXPECT_FALSE(state.client.ok);
  EXPECT_EQ(state.client.message, "Client folder not found.");
}

TEST_F(BootstrapStateCommand, ProbesTheSelectedShardButRepliesTheConfiguredServer) {
  testing::TcpListener game;
  write_file(ctx_.paths.server_path,
             R"({"name":"Quorvin","host":"192.0.2.10","tcpPort":10300,"udpPort":10400})");
  struct Case {
    const char* shard;
    const char* server_name;
  };
  // For custom and local shards the probe targets the settings host and port, while the reply's
  // server stays the one from the server document. The status name depends on the shard kind, and
  // " local " is trimmed before it is compared.
  for (const Case c : {Case{"custom", "Custom"}, Case{" local ", "Local / LAN"}}) {
    LauncherSettings settings;
    settings.selected_shard = c.shard;
    settings.shard_host = "127.0.0.1";
    settings.shard_tcp_port = game.port();
    set_settings(settings);

    const BootstrapState state = run();
    EXPECT_EQ(state.server.host, "192.0.2.10") << c.shard;
    EXPECT_EQ(state.server.tcp_port, 10300) << c.shard;
    EXPECT_EQ(state.server.name, "Quorvin") << c.shard;
    EXPECT_TRUE(state.server_status.tcp_reachable) << c.shard;
    EXPECT_TRUE(state.server_status.online) << c.shard;
    EXPECT_EQ(state.server_status.server_name, c.server_name) << c.shard;
  }
}

TEST_F(BootstrapStateCommand, TheStatusAddressOfALinksSectionIsTheOneRequested) {
  LoopbackServer server;
  server.serve("/manifest-status", 200, R"({"online":false})");
  server.serve("/links-status", 200,
               R"({"online":true,"players":[{"name":"Aelric"}],"serverName":"Quorvin Live"})");
  write_manifest(R"({"statusUrl":")" + server.url("/manifest-status") + R"("})");
  // The links section's status URL is trimmed and takes precedence over the manifest's, which is
  // never fetched.
  write_file(ctx_.paths.launcher_config_path,
             R"({"links":{"statusUrl":" )" + server.url("/links-status") + R"( "}})");

  const BootstrapState state = run();
  EXPECT_EQ(server.hits("/manifest-status"), 0);
  EXPECT_EQ(server.hits("/links-status"), 1);
  EXPECT_TRUE(state.server_status.online);
  // TCP is unreachable because the live target is the fixture's refused port, while the HTTP
  // status answers.
  EXPECT_FALSE(state.server_status.tcp_reachable);
  EXPECT_TRUE(state.server_status.http_reachable);
  EXPECT_EQ(state.server_status.players, 1u);
  EXPECT_EQ(state.server_status.server_name, "Quorvin Live");
}

TEST_F(BootstrapStateCommand, UnreadableLocalDocumentsEndTheCommand) {
  write_manifest(R"({"clientName":)");
  Result<BootstrapState> broken_manifest = bootstrap_state(ctx_);
  ASSERT_FALSE(broken_manifest.ok());
  // A truncated local manifest ends the command, and the message gives the parser's position.
  EXPECT_EQ(broken_manifest.error().message(),
            "Could not read JSON config " + ctx_.paths.manifest_path.string() +
                ": EOF while parsing a value at line 1 column 14");

  write_manifest("{}");
  // A cache document of the wrong shape also ends the command, and only its message prefix is
  // compared.
  write_file(ctx_.paths.cache_path, "[1,2,3,4,5,6,7]");
  Result<BootstrapState> broken_cache = bootstrap_state(ctx_);
  ASSERT_FALSE(broken_cache.ok());
  EXPECT_EQ(broken_cache.error().message().rfind(
                "Could not read JSON config " + ctx_.paths.cache_path.string() + ": ", 0),
            0u)
      << broken_cache.error().message();
}

TEST_F(BootstrapStateCommand, PackageAvailability) {
  struct Case {
    const char* manifest;
    bool archive_beside_launcher;
    bool available;
  };
  // The package is available when the default-named archive sits beside the launcher, or when a
  // non-blank download page or URL exists. Blank entries do not count. A different
  // clientArchiveName means the default-named archive no longer counts.
  const Case cases[] = {
      {R"({})", true, true},
      {R"({"clientDownloadPage":"  "})", false, false},
      {R"({"clientDownloadPage":"https://quorvin.example/download"})", false, true},
      {R"({"clientDownloadUrls":["", " https://cdn.example/c.zip "]})", false, true},
      {R"({"clientDownloadUrl":" ","clientDownloadUrls":[" "]})", false, false},
      {R"({"clientArchiveName":"other.zip"})", true, false},
  };
  for (const Case& c : cases) {
    write_manifest(c.manifest);
    const fs::path archive = ctx_.paths.install_root / "quorvin-client.zip";
    // The fixture is shared across cases, so each case puts the archive in place or removes it.
    if (c.archive_beside_launcher) write_file(archive, "zip");
    else fs::remove(archive);
    EXPECT_EQ(run().package_available, c.available) << c.manifest;
  }
}

// The reply is each member's own serializer output joined in a fixed key order.
TEST_F(BootstrapStateCommand, ReplyWritesEachMemberWithItsOwnWriterInOrder) {
  write_file(ctx_.paths.launcher_config_path,
             R"({"news":[{"category":"Open Beta","title":"Welcome"}],)"
             R"("updater":{"enabled":true,"feedUrl":"https://quorvin.example/feed.json"}})");
  LauncherSettings settings;
  settings.username = "aelric";
  settings.password = "s3cret \"plain\"";
  settings.client_folder = (dir_ / "nowhere").string();
  set_settings(settings);

  const BootstrapState state = run();
  std::string expected = "{\"server\":";
  // The writer appends into `expected`, so its output interleaves with the direct appends.
  json::Writer writer(expected);
  serialize_server_config(writer, state.server);
  expected += ",\"manifest\":";
  serialize_client_manifest(state.manifest, expected);
  expected += ",\"settings\":";
  serialize_launcher_settings(state.settings, expected);
  expected += ",\"client\":" + json::to_json(state.client) + ",\"server_status\":";
  serialize_server_status(writer, state.server_status);
  // No archive exists here, and the launcher config supplies one news item.
  expected += ",\"package_available\":false,\"news\":[";
  serialize_news_item(writer, state.news.at(0));
  expected += "],\"theme\":";
  serialize_theme_config(writer, state.theme);
  expected += ",\"updater\":";
  serialize_updater_config(writer, state.updater);
  expected += ",\"config_source\":" + json::quote(state.config_source) + "}";

  const std::string reply = bootstrap_state_reply_json(state);
  EXPECT_EQ(reply, expected);
  // The password is written into the reply with its quotes escaped.
  EXPECT_NE(reply.find(R"("password":"s3cret \"plain\"")"), std::string::npos);
  EXPECT_NE(reply.find(R"(,"feedUrl":"https://quorvin.example/feed.json",)"), std::string::npos);
  // Without a game-folder config, the source names the bundled manifest and launcher config,
  // joined by " | ".
  EXPECT_EQ(state.config_source, "bundled: " + ctx_.paths.manifest_path.string() +
                                     " | bundled launcher-config: " +
                                     ctx_.paths.launcher_config_path.string());
}

TEST_F(BootstrapStateCommand, TheSettingsLockIsHeldOnlyForTheCopy) {
  // The status service answers only once it has taken the settings lock itself: a command
  // that kept the lock through its probe would see no response within the limit.
  LoopbackServer server;
  // The handler takes the lock itself, so a command that kept it during the probe would block this
  // response.
  server.route("/status", [this](const httplib::Request&, httplib::Response& response) {
    auto settings = ctx_.settings->lock();
    response.set_content(R"({"online":true,"players":1})", "application/json");
  });
  write_manifest(R"({"statusUrl":")" + server.url("/status") + R"("})");

  // Two concurrent commands must both finish and each query the status once, giving two hits.
  auto first = std::async(std::launch::async, [this] { return bootstrap_state(ctx_); });
  auto second = std::async(std::launch::async, [this] { return bootstrap_state(ctx_); });
  for (auto* call : {&first, &second}) {
    Result<BootstrapState> state = call->get();
    ASSERT_TRUE(state.ok()) << state.error().message();
    EXPECT_TRUE(state->server_status.http_reachable);
    EXPECT_EQ(state->server_status.players, 1u);
  }
  EXPECT_EQ(server.hits("/status"), 2);
}

}  // namespace
}  // namespace quorvin
