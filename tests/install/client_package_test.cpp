/*
 * Checks two manifest helpers: how the list of client download URLs is assembled, and where
 * find_client_archive looks for the client package. The URL rule trims each entry, drops blank
 * ones, and drops any URL equal to an earlier one when case is ignored. The archive search walks a
 * fixed order of folders, and each file written below lands in a place of higher priority than the
 * one before.
 */
#include "install/client_package.h"

#include "config/url_candidates.h"

#include <gtest/gtest.h>

#include "zip_fixtures.h"

namespace quorvin {
namespace {

using test::TempDir;
using test::write_file;
namespace fs = std::filesystem;

TEST(ClientDownloadUrls, CandidateListRule) {
  ClientManifest manifest;
  manifest.client_download_url = "  https://cdn.example/Client.zip \t";
  manifest.client_download_urls = {"HTTPS://CDN.EXAMPLE/client.zip", "", "  ",
                                   " https://mirror.example/c.zip", "https://mirror.example/C.ZIP"};
  // The single URL comes first, trimmed. The upper-case copy of it is dropped even though its path
  // case differs too, so the whole URL is compared without case. The first spelling of each URL is
  // the one kept.
  EXPECT_EQ(client_download_urls(manifest),
            (std::vector<std::string>{"https://cdn.example/Client.zip",
                                      "https://mirror.example/c.zip"}));
  // A manifest with no URLs at all yields an empty list.
  EXPECT_TRUE(client_download_urls(ClientManifest{}).empty());
}

TEST(FindClientArchive, SearchOrder) {
  TempDir dir;
  LauncherPaths paths;
  paths.install_root = dir / "app/bin";
  paths.data_dir = dir / "data";
  // The install root appears again among the candidates, so the order must not depend on listing a
  // folder only once.
  paths.candidate_dirs = {dir / "extra", dir / "app/bin", dir / "app", dir.path()};
  ClientManifest manifest;
  manifest.client_archive_name = "pkg.zip";

  EXPECT_EQ(find_client_archive(paths, manifest), std::nullopt);
  // Only in the data folder itself (not its client sub-folder): not found.
  write_file(dir / "data/pkg.zip", "x");
  EXPECT_EQ(find_client_archive(paths, manifest), std::nullopt);
  // A folder of that name never counts.
  fs::create_directories(dir / "extra/client/pkg.zip");
  write_file(dir / "app/pkg.zip", "x");
  // The folder entry under extra/client is skipped, and the file in the plain app folder is found.
  EXPECT_EQ(find_client_archive(paths, manifest), dir / "app/pkg.zip");
  write_file(dir / "extra/pkg.zip", "x");
  // extra wins over app only because candidate_dirs lists it first.
  EXPECT_EQ(find_client_archive(paths, manifest), dir / "extra/pkg.zip");
  write_file(dir / "data/client/pkg.zip", "x");
  // The data folder's client sub-folder ranks above every candidate folder.
  EXPECT_EQ(find_client_archive(paths, manifest), dir / "data/client/pkg.zip");
  write_file(dir / "app/bin/pkg.zip", "x");
  // The install root itself ranks above data/client.
  EXPECT_EQ(find_client_archive(paths, manifest), dir / "app/bin/pkg.zip");
  write_file(dir / "app/bin/client/pkg.zip", "x");
  // The install root's client sub-folder ranks highest of all.
  EXPECT_EQ(find_client_archive(paths, manifest), dir / "app/bin/client/pkg.zip");

  // An absolute name stands for itself; an empty one names only folders.
  manifest.client_archive_name = (dir / "data/pkg.zip").string();
  // The data folder itself is never searched, yet this file is returned.
  EXPECT_EQ(find_client_archive(paths, manifest), dir / "data/pkg.zip");
  manifest.client_archive_name = "";
  EXPECT_EQ(find_client_archive(paths, manifest), std::nullopt);
}

}  // namespace
}  // namespace quorvin
