// One configuration load as the page's state refresh runs it every 10 seconds: every local
// document present (manifest, server, launcher configuration, cache, game-folder configuration
// and server, theme with an image), no remote address.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/launcher_config_loader.h"
#include "support/launcher_paths_in.h"

namespace {

namespace fs = std::filesystem;

// Creates any missing parent folders, then truncates and writes the bytes unchanged; a failed
// write is not reported.
void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Holds a temporary tree with every local document under root, which the destructor removes.
struct Fixture {
  fs::path root;
  quorvin::LauncherPaths paths;
  std::string client_folder;

  Fixture() {
    std::string pattern = (fs::temp_directory_path() / "quorvin-bench-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX inside pattern's own buffer to make a unique directory.
    root = ::mkdtemp(pattern.data());
    paths = quorvin::testing::launcher_paths_in(root / "app", root / "data");
    // root/game is the client folder where the two game-folder files are written below.
    client_folder = (root / "game").string();

    write(paths.manifest_path, R"({
      "clientDownloadPage": "https://quorvin.example/download",
      "clientDownloadUrls": ["https://cdn.example/quorvin-client.zip"],
      "clientArchiveName": "quorvin-client.zip",
      "requiredFiles": ["connect.exe", "game1127.dll"],
      "statusUrl": "https://quorvin.example/status.json",
      "rulesUrl": "https://quorvin.example/rules.html",
      "discordUrl": "https://discord.example/quorvin",
      "clientPackageVersion": "1.2.0"
    })");
    write(paths.server_path,
          R"({"name":"Quorvin","description":"Open PvP","host":"play.quorvin.example",
              "tcpPort":10300,"udpPort":10400,"clientVersion":"1.65"})");
    write(paths.launcher_config_path, R"({
      "server": {"description": "Bundled description"},
      "links": {"updatesUrl": "https://quorvin.example/updates"},
      "news": [
        {"category": "Open Beta", "title": "Shard returns", "body": "Rally your guild.",
         "image": "", "url": "https://quorvin.example/news.html"},
        {"category": "Launcher", "title": "Settings are live", "body": "From the site.",
         "image": "", "url": "https://quorvin.example/changelog.html"}
      ],
      "updater": {"enabled": true, "feedUrl": "https://quorvin.example/feed.json"}
    })");
    write(paths.cache_path, R"({
      "manifest": {"clientPackageVersion": "1.3.0"},
      "news": [{"category": "Event", "title": "Relic raid", "body": "Saturday.",
                "image": "raid.png", "url": "https://quorvin.example/raid.html"}],
      "theme": {"colors": {"gold": "#d4a94a", "red": "#a02020"}}
    })");
    write(root / "game" / "launcher-config.json", R"({"theme": {"logo": "logo.png"}})");
    write(root / "game" / "quorvin-server.json", R"({"host": "10.0.0.5"})");
    write(paths.theme_path, R"({
      "backgroundImage": "bg.png", "featureImage": "https://cdn.example/feature.png",
      "newsImage": "./news.png", "colors": {"ink": "#101010", "text": "#eeeeee"}
    })");
    // Writes bg.png so that the theme's relative backgroundImage names a file that exists.
    write(paths.theme_dir / "bg.png", "png");
  }
  ~Fixture() {
    std::error_code ignored;
    // The error_code overload keeps a failed cleanup from throwing out of the destructor.
    fs::remove_all(root, ignored);
  }
};

// One load runs before timing. If config_source lacks "game root server", the run is skipped with
// an error instead of timing a load that missed documents.
void BM_LoadLauncherConfigAllLocal(benchmark::State& state) {
  Fixture fixture;
  auto check = quorvin::load_launcher_config(fixture.paths, fixture.client_folder);
  if (!check || check->config_source.find("game root server") == std::string::npos) {
    state.SkipWithError("the fixture does not load every local document");
    return;
  }
  // Each iteration is a full load from disk; DoNotOptimize keeps the result from being discarded.
  for (auto _ : state) {
    auto loaded = quorvin::load_launcher_config(fixture.paths, fixture.client_folder);
    benchmark::DoNotOptimize(loaded);
  }
}
// Reports times in microseconds.
BENCHMARK(BM_LoadLauncherConfigAllLocal)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
