/*
 * Tests load_launcher_config, which builds one LoadedConfig by layering several sources. These are
 * the bundled manifest, server file and launcher config, an optional remote manifest patch, a
 * remote launcher config or its cache, game-root documents and a local theme. Each labelled source
 * is appended to config_source, joined by " | ". A loopback HTTP server supplies remote documents
 * with chosen status, delay, charset or redirect. The cases cover layer order, fallback on
 * timeouts, bad statuses or bodies, decoding by mark or charset, when the cache is written and
 * whether a reader can see it half-written, and which local failures end the load.
 */
#include "config/launcher_config_loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <atomic>
#include <string>
#include <thread>

#include "base/utf8.h"
#include "config/document_loaders.h"
#include "config/remote_config.h"
#include "config/theme_images.h"
#include "support/launcher_paths_in.h"
#include "support/loopback_server.h"
#include "support/scratch.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quorvin::testing::LoopbackServer;
using quorvin::testing::read_file;
using quorvin::testing::ScopedEnv;
using quorvin::testing::TempDir;
using quorvin::testing::write_file;

// Labels and errors show a path as its native form converted lossily to UTF-8, so expected strings
// are built the same way.
std::string text_of(const fs::path& path) { return utf8_lossy(path.native()); }

// A launcher whose own folder, data folder, game folder and current folder all lie in one
// temporary folder; nothing is found anywhere until a test writes it.
class LoaderTest : public ::testing::Test {
 protected:
  // Creates the install, data and game folders and moves the process into an empty cwd folder,
  // because an empty client folder makes game-root lookups use the current folder. TearDown
  // restores the old folder for later tests.
  void SetUp() override {
    paths_ = quorvin::testing::launcher_paths_in(dir_ / "app", dir_ / "data");
    fs::create_directories(paths_.install_root);
    fs::create_directories(paths_.data_dir);
    fs::create_directories(game_);
    fs::create_directories(dir_ / "cwd");
    old_cwd_ = fs::current_path();
    fs::current_path(dir_ / "cwd");
  }
  void TearDown() override { fs::current_path(old_cwd_); }

  // Loads with the game folder as the client folder.
  Result<LoadedConfig> load() { return load_launcher_config(paths_, game_.string()); }

  // A local manifest naming remote addresses.
  void write_manifest(const std::string& members) {
    write_file(paths_.manifest_path, "{" + members + "}");
  }

  // The first label is always the bundled manifest path, even when that file does not exist, as
  // the first test shows.
  std::string bundled_label() const { return "bundled: " + text_of(paths_.manifest_path); }
  std::string cached_label() const {
    return "cached launcher-config: " + text_of(paths_.cache_path);
  }

  TempDir dir_;
  LoopbackServer server_;
  LauncherPaths paths_;
  // This member is built from dir_, which is declared earlier and so is constructed first.
  fs::path game_ = dir_ / "game";
  fs::path old_cwd_;
};

// With no files and no client folder, every part takes its default and only the bundled label
// appears. Neither the cache file nor the theme folder is created.
TEST_F(LoaderTest, NothingAnywhereGivesTheBuiltInConfiguration) {
  auto loaded = load_launcher_config(paths_, "");
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  EXPECT_EQ(loaded->server, default_server_config());
  EXPECT_EQ(loaded->manifest, default_client_manifest());
  EXPECT_EQ(loaded->news, default_news());
  EXPECT_EQ(loaded->theme, ThemeConfig{});
  EXPECT_EQ(loaded->updater, UpdaterConfig{});
  EXPECT_EQ(loaded->config_source, bundled_label());
  EXPECT_FALSE(fs::exists(paths_.cache_path));
  EXPECT_FALSE(fs::exists(paths_.theme_dir));
}

// With an empty client folder, game-root files come from the current folder, so their labels show
// bare file names. The game-root server file replaces the server record whole, so the name "From
// cwd" from the launcher config is lost and the default returns.
TEST_F(LoaderTest, EmptyClientFolderLooksForGameRootFilesInTheCurrentFolder) {
  write_file(dir_ / "cwd" / "launcher-config.json", R"({"server":{"name":"From cwd"}})");
  write_file(dir_ / "cwd" / "quorvin-server.json", R"({"host":"10.1.2.3"})");
  auto loaded = load_launcher_config(paths_, "");
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  EXPECT_EQ(loaded->config_source, bundled_label() +
                                       " | game root launcher-config: launcher-config.json"
                                       " | game root server: quorvin-server.json");
  EXPECT_EQ(loaded->server.host, "10.1.2.3");
  EXPECT_EQ(loaded->server.name, "Quorvin");  // the server file replaced the record whole
}

// The label order gives the layer order: bundled manifest, bundled launcher config, cache,
// game-root launcher config, local theme. The bundled server file is read but adds no label. Later
// layers override field by field, except news, where the cache's list replaces the bundled list.
TEST_F(LoaderTest, LocalSourcesAreLayeredInOrderAndLabelled) {
  ScopedEnv env;
  env.set("QUORVIN_TEST_GAME_ROOT", game_.string());
  write_manifest(R"("clientName":"Bundled client","statusUrl":"https://bundled/status")");
  write_file(paths_.server_path, R"({"name":"Bundled server","tcpPort":11000})");
  write_file(paths_.launcher_config_path, R"({
      "server":{"description":"From bundled config","udpPort":11001},
      "manifest":{"statusUrl":"https://config/status"},
      "news":[{"title":"Bundled news"}],
      "updater":{"enabled":true,"feedUrl":"https://bundled/feed"}})");
  write_file(paths_.cache_path, R"({"news":[{"title":"Cached news"}],
      "theme":{"colors":{"gold":"#cached"}}})");
  write_file(game_ / "launcher-config.json",
             R"({"links":{"statusUrl":" https://game/status "},"theme":{"logo":"logo.png"}})");
  write_file(paths_.theme_path, R"({"colors":{"ink":"#111"},"backgroundImage":" bg.png "})");
  write_file(paths_.theme_dir / "bg.png", "png");

  // The client folder goes through environment placeholder expansion before use.
  auto loaded = load_launcher_config(paths_, "%QUORVIN_TEST_GAME_ROOT%");
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  EXPECT_EQ(loaded->config_source,
            bundled_label() + " | bundled launcher-config: " +
                text_of(paths_.launcher_config_path) + " | " + cached_label() +
                " | game root launcher-config: " + text_of(game_ / "launcher-config.json") +
                " | local theme: " + text_of(paths_.theme_path));
  EXPECT_EQ(loaded->manifest.client_name, "Bundled client");
  // The game root's links.statusUrl overrides both the bundled manifest and the bundled config's
  // manifest patch, and it is trimmed.
  EXPECT_EQ(loaded->manifest.status_url, "https://game/status");
  EXPECT_EQ(loaded->server.name, "Bundled server");
  EXPECT_EQ(loaded->server.description, "From bundled config");
  // The ports come from different layers: tcp from the bundled server file, udp from the bundled
  // config's server patch.
  EXPECT_EQ(loaded->server.tcp_port, 11000);
  EXPECT_EQ(loaded->server.udp_port, 11001);
  ASSERT_EQ(loaded->news.size(), 1u);
  EXPECT_EQ(loaded->news[0].title, "Cached news");
  // The updater comes wholly from the bundled config; its last two fields stay empty.
  EXPECT_EQ(loaded->updater, (UpdaterConfig{true, "https://bundled/feed", "", ""}));
  // Theme colours merge per key: gold comes from the cache and ink from the local theme.
  EXPECT_EQ(loaded->theme.colors.gold, "#cached");
  EXPECT_EQ(loaded->theme.colors.ink, "#111");
  // An image becomes a file URL only when its trimmed name exists in the theme folder; bg.png
  // exists, so background_image resolves.
  EXPECT_EQ(loaded->theme.logo, "logo.png");  // no such file in the theme folder
  EXPECT_EQ(loaded->theme.background_image, path_to_file_url(paths_.theme_dir / "bg.png"));

  // The game root's server document replaces the record whole.
  write_file(game_ / "quorvin-server.json", R"({"host":"game.example"})");
  // Loads again with the game-root server file present.
  loaded = load_launcher_config(paths_, "%QUORVIN_TEST_GAME_ROOT%");
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  // Every field except host is back to its built-in value, so the bundled server file and the
  // config's server patch are both dropped.
  EXPECT_EQ(loaded->server, (ServerConfig{"Quorvin", "", "game.example", 10300, 10400, "1.65"}));
  EXPECT_TRUE(loaded->config_source.ends_with(" | game root server: " +
                                              text_of(game_ / "quorvin-server.json")));
}

// Remote manifest addresses are tried in order until one answers: the refused address is passed
// over, the second is used, and the third is never fetched. Its launcherConfigUrl replaces the
// bundled address before the config is fetched, so /config.json gets no request. The fetched body
// is cached byte for byte.
TEST_F(LoaderTest, RemoteManifestPatchDecidesTheConfigurationAddresses) {
  server_.serve("/manifest.json", 200,
                R"({"launcherConfigUrl":")" + server_.url("/patched-config.json") +
                    R"(","clientName":"Remote client"})");
  server_.serve("/config.json", 200, R"({"news":[{"title":"Old address"}]})");
  server_.serve("/patched-config.json", 200, R"({"news":[{"title":"New address"}]})");
  server_.serve("/unused.json", 200, R"({})");
  write_manifest(R"("remoteManifestUrls":[")" + LoopbackServer::refused_url("/m") + R"(",")" +
                 server_.url("/manifest.json") + R"(",")" + server_.url("/unused.json") +
                 R"("],"launcherConfigUrl":")" + server_.url("/config.json") + R"(")");

  auto loaded = load();
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  EXPECT_EQ(loaded->config_source,
            bundled_label() + " | remote client-manifest | remote launcher-config");
  EXPECT_EQ(loaded->manifest.client_name, "Remote client");
  ASSERT_EQ(loaded->news.size(), 1u);
  EXPECT_EQ(loaded->news[0].title, "New address");
  EXPECT_EQ(server_.hits("/config.json"), 0);
  EXPECT_EQ(server_.hits("/unused.json"), 0);
  EXPECT_EQ(read_file(paths_.cache_path), R"({"news":[{"title":"New address"}]})");
}

// Both the hanging response and the body that stalls midway are given up on, and the next address
// is used. Each slow address is hit exactly once, so a timed-out address is not retried.
TEST_F(LoaderTest, UnansweredAddressesAreGivenUpAfterTheTimeLimit) {
  server_.serve_late("/hanging-manifest.json", 5000ms, 200, R"({"clientName":"Too late"})");
  server_.serve("/manifest.json", 200, R"({"clientName":"In time"})");
  server_.serve_slow_body("/slow-config.json", R"({"news":[)", 5000ms, R"({"title":"Late"}]})");
  server_.serve("/config.json", 200, R"({"news":[{"title":"In time"}]})");
  write_manifest(R"("remoteManifestUrls":[")" + server_.url("/hanging-manifest.json") +
                 R"(",")" + server_.url("/manifest.json") + R"("],"launcherConfigUrls":[")" +
                 server_.url("/slow-config.json") + R"(",")" + server_.url("/config.json") +
                 R"("])");
  auto loaded = load();
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  EXPECT_EQ(loaded->manifest.client_name, "In time");
  ASSERT_EQ(loaded->news.size(), 1u);
  EXPECT_EQ(loaded->news[0].title, "In time");
  EXPECT_EQ(server_.hits("/hanging-manifest.json"), 1);
  EXPECT_EQ(server_.hits("/slow-config.json"), 1);
}

// The same body fails as a manifest because of its leading mark, so the plain manifest is used. It
// still reads as a launcher config, and the cache holds it with the three mark bytes removed.
TEST_F(LoaderTest, ByteOrderMarkFailsAManifestButNotAConfiguration) {
  const std::string document = "\xEF\xBB\xBF{\"clientName\":\"Marked\",\"news\":[{\"title\":\"Marked\"}]}";
  server_.serve("/marked.json", 200, document);
  server_.serve("/plain-manifest.json", 200, R"({"clientName":"Plain"})");
  write_manifest(R"("remoteManifestUrls":[")" + server_.url("/marked.json") + R"(",")" +
                 server_.url("/plain-manifest.json") + R"("],"launcherConfigUrl":")" +
                 server_.url("/marked.json") + R"(")");
  auto loaded = load();
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  EXPECT_EQ(loaded->manifest.client_name, "Plain");
  ASSERT_EQ(loaded->news.size(), 1u);
  EXPECT_EQ(loaded->news[0].title, "Marked");
  EXPECT_EQ(read_file(paths_.cache_path), document.substr(3));
}

// Widens each byte into a two-byte little-endian unit, treating each byte as its own code point.
// This is only right for code points below U+0100.
std::string utf16le(std::string_view ascii_or_latin) {
  std::string out;
  for (unsigned char c : ascii_or_latin) {
    out += static_cast<char>(c);
    out += '\0';
  }
  return out;
}

// A UTF-16 mark wins over a charset header that claims UTF-8. Without a mark, the charset
// parameter, quoted here, selects the encoding. The cache gets the decoded UTF-8 text with its
// outer white space kept and no mark.
TEST_F(LoaderTest, RemoteConfigurationIsDecodedByItsMarkOrCharsetAndCachedAsUtf8) {
  // "\xE9" is é in both encodings below.
  const std::string json = " {\"news\":[{\"title\":\"Caf\xE9\"}]}\n";
  server_.serve("/utf16.json", 200, "\xFF\xFE" + utf16le(json), "application/json; charset=utf-8");
  server_.serve("/latin.json", 200, json, "text/plain; charset=\"Windows-1252\"");
  const std::string decoded = " {\"news\":[{\"title\":\"Caf\xC3\xA9\"}]}\n";

  for (const char* path : {"/utf16.json", "/latin.json"}) {
    // Removing the cache each round keeps the second case from passing on the first case's cache.
    fs::remove(paths_.cache_path);
    write_manifest(R"("launcherConfigUrl":")" + server_.url(path) + R"(")");
    auto loaded = load();
    ASSERT_TRUE(loaded.ok()) << loaded.error().message();
    ASSERT_EQ(loaded->news.size(), 1u) << path;
    EXPECT_EQ(loaded->news[0].title, "Caf\xC3\xA9") << path;
    EXPECT_EQ(loaded->config_source, bundled_label() + " | remote launcher-config");
    EXPECT_EQ(read_file(paths_.cache_path), decoded) << path;  // untrimmed, no mark
  }
}

// Every remote attempt fails here: a 404 even with a valid body, a redirect followed to a
// truncated body, a 500, and a string that is not a URL. The loader then uses the cache, labels
// it, and leaves its bytes untouched.
TEST_F(LoaderTest, FailedRemoteConfigurationFallsBackToTheCacheAndLeavesItAlone) {
  server_.serve("/missing.json", 404, R"({"news":[{"title":"Error page"}]})");
  server_.serve("/broken.json", 200, R"({"news":[)");
  server_.redirect("/moved.json", 302, "/broken.json");
  server_.serve("/server-error.json", 500, "{}");
  const std::string cache = R"({"news":[{"title":"Cached"}]})";
  write_file(paths_.cache_path, cache);
  write_manifest(R"("launcherConfigUrls":[")" + server_.url("/missing.json") + R"(",")" +
                 server_.url("/moved.json") + R"(",")" + server_.url("/server-error.json") +
                 R"(","not a url"])");
  auto loaded = load();
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  EXPECT_EQ(loaded->config_source, bundled_label() + " | " + cached_label());
  ASSERT_EQ(loaded->news.size(), 1u);
  EXPECT_EQ(loaded->news[0].title, "Cached");
  EXPECT_EQ(read_file(paths_.cache_path), cache);
  // One hit on the redirect target shows the redirect was followed.
  EXPECT_EQ(server_.hits("/broken.json"), 1);
}

// A cache that will not parse is a User error once the remote fetch has failed, and the failure
// repeats on every load. A successful fetch overwrites the cache, after which loads succeed again.
// Column 8 is the end of the text {"news":.
TEST_F(LoaderTest, BrokenCacheFailsEveryLoadUntilARemoteCopyIsRead) {
  write_file(paths_.cache_path, R"({"news":)");
  server_.serve("/config.json", 503, "");
  write_manifest(R"("launcherConfigUrl":")" + server_.url("/config.json") + R"(")");
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto failed = load();
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().kind(), LauncherError::Kind::User);
    EXPECT_EQ(failed.error().message(), "Could not read JSON config " +
                                            text_of(paths_.cache_path) +
                                            ": EOF while parsing a value at line 1 column 8");
  }
  server_.serve("/config.json", 200, R"({"news":[{"title":"Fresh"}]})");
  auto loaded = load();
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  EXPECT_EQ(loaded->news[0].title, "Fresh");
  EXPECT_EQ(read_file(paths_.cache_path), R"({"news":[{"title":"Fresh"}]})");
  EXPECT_TRUE(load().ok());
}

// The cache's parent is a regular file, so the cache cannot be written. That failure is ignored:
// the remote config is still used and labelled as remote.
TEST_F(LoaderTest, CacheThatCannotBeWrittenDoesNotStopTheRemoteConfiguration) {
  write_file(dir_ / "blocker", "a file where the data folder should be");
  paths_.cache_path = dir_ / "blocker" / "launcher-config-cache.json";
  server_.serve("/config.json", 200, R"({"news":[{"title":"Remote"}]})");
  write_manifest(R"("launcherConfigUrl":")" + server_.url("/config.json") + R"(")");
  auto loaded = load();
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  EXPECT_EQ(loaded->news[0].title, "Remote");
  EXPECT_EQ(loaded->config_source, bundled_label() + " | remote launcher-config");
}

// Missing parent folders of the cache path are created before the write.
TEST_F(LoaderTest, CacheFolderIsCreatedWhenMissing) {
  paths_.cache_path = dir_ / "new" / "data" / "launcher-config-cache.json";
  server_.serve("/config.json", 200, "{}");
  write_manifest(R"("launcherConfigUrl":")" + server_.url("/config.json") + R"(")");
  ASSERT_TRUE(load().ok());
  EXPECT_EQ(read_file(paths_.cache_path), "{}");
}

// A present local document that fails to parse ends the whole load, with its own path in the
// message. Removing it lets the load succeed, so each file is checked on its own. Column 8 is the
// brace after the trailing comma.
TEST_F(LoaderTest, PresentLocalFilesThatCannotBeReadEndTheLoad) {
  const std::string broken = R"({"x":1,})";
  const std::string reader_text = ": trailing comma at line 1 column 8";
  const fs::path broken_files[] = {
      paths_.manifest_path,        paths_.server_path, paths_.launcher_config_path,
      game_ / "launcher-config.json", paths_.theme_path, game_ / "quorvin-server.json",
  };
  for (const fs::path& path : broken_files) {
    write_file(path, broken);
    auto loaded = load();
    ASSERT_FALSE(loaded.ok()) << path;
    EXPECT_EQ(loaded.error().message(),
              "Could not read JSON config " + text_of(path) + reader_text);
    fs::remove(path);
    ASSERT_TRUE(load().ok()) << path;
  }
  // A document that is not UTF-8 is an I/O error.
  write_file(paths_.theme_path, "\xFF\xFE{\0}\0");
  // The theme file is used for the encoding case.
  auto utf16 = load();
  ASSERT_FALSE(utf16.ok());
  EXPECT_EQ(utf16.error().kind(), LauncherError::Kind::Io);
  EXPECT_EQ(utf16.error().message(), "stream did not contain valid UTF-8");
}

// Optional sources that are folders or empty files are passed over silently and add no label.
TEST_F(LoaderTest, OptionalFilesThatAreFoldersOrEmptyAreSkipped) {
  fs::create_directories(paths_.launcher_config_path);
  fs::create_directories(paths_.cache_path);
  write_file(game_ / "launcher-config.json", "");
  write_file(paths_.theme_path, "");
  fs::create_directories(game_ / "quorvin-server.json");
  auto loaded = load();
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  EXPECT_EQ(loaded->config_source, bundled_label());
}

// Image names are resolved against the theme folder whatever layer supplied them, here the bundled
// config. An existing file becomes a file URL, while a web URL or a missing file stays as given
// after trimming. An unset image stays empty.
TEST_F(LoaderTest, ThemeImagesResolveAgainstTheThemeFolderWhateverTheirSource) {
  write_file(paths_.theme_dir / "feature.png", "png");
  write_file(paths_.launcher_config_path,
             R"({"theme":{"featureImage":"feature.png","newsImage":"https://cdn/news.png",
                "logo":" ./logo.png "}})");
  auto loaded = load();
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  EXPECT_EQ(loaded->theme.feature_image, path_to_file_url(paths_.theme_dir / "feature.png"));
  EXPECT_EQ(loaded->theme.news_image, "https://cdn/news.png");
  EXPECT_EQ(loaded->theme.logo, "./logo.png");
  EXPECT_EQ(loaded->theme.background_image, "");
}

TEST_F(LoaderTest, CacheIsNeverSeenHalfWritten) {
  // A large document, so that a write in place would be caught midway.
  std::string news;
  for (int i = 0; i < 2000; ++i) {
    news += std::string(i ? "," : "") + R"({"title":"Item )" + std::to_string(i) +
            R"(","body":"A body long enough to make the document take a while to write."})";
  }
  server_.serve("/config.json", 200, R"({"news":[)" + news + "]}");
  write_manifest(R"("launcherConfigUrl":")" + server_.url("/config.json") + R"(")");
  auto manifest = load_client_manifest(paths_);
  ASSERT_TRUE(manifest.ok());
  // The first fetch must succeed and create the cache before the reader starts, or its first reads
  // would fail for lack of a file.
  ASSERT_TRUE(fetch_remote_launcher_config(*manifest, paths_.cache_path).has_value());

  std::atomic<bool> writing = true;
  std::thread writer([&] {
    // Forty refetches rewrite the cache while the loop below reads it.
    for (int i = 0; i < 40; ++i) fetch_remote_launcher_config(*manifest, paths_.cache_path);
    writing = false;
  });
  int reads = 0;
  int failures = 0;
  while (writing) {
    auto cached = load_launcher_config_file(paths_.cache_path);
    ++reads;
    // A failed parse or a short news list counts as a half-written read.
    if (!cached || cached->news.size() != 2000u) ++failures;
  }
  writer.join();
  // At least one read must have happened, or the zero-failure check would prove nothing.
  EXPECT_GT(reads, 0);
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace quorvin
