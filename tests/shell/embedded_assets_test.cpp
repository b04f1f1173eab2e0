/*
 * Checks the embedded frontend table: five entries in a fixed order, found by exact path through a
 * single displacement pair. Each entry decompresses to the same bytes as its source file under
 * QUORVIN_EMBEDDED_FRONTEND_DIR. Further tests cover content types by file kind, the error for
 * undecodable data, the window icon size, and which URLs count as external links.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "app/frontend_assets.h"
#include "shell/asset_scheme.h"
#include "shell/shell_commands.h"

namespace quorvin::shell {
namespace {

std::string source_file(std::string_view key) {
  // Keys start with "/", so they are appended to the directory directly. Binary mode keeps the
  // bytes exact for comparison.
  std::ifstream in(std::string(QUORVIN_EMBEDDED_FRONTEND_DIR) + std::string(key), std::ios::binary);
  EXPECT_TRUE(in) << key;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(EmbeddedAssets, TableHoldsTheFivePageFilesAsTheirSourceBytes) {
  const auto& table = embedded_frontend_assets();
  ASSERT_EQ(table.entries.size(), 5u);
  const std::string_view keys[] = {"/assets/quorvin.ico", "/assets/quorvin-battlefield-bg.png",
                                   "/index.html", "/styles.css", "/main.js"};
  ASSERT_EQ(table.displacements.size(), 1u);  // five keys, one displacement pair
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(table.entries[i].path, keys[i]);
    const EmbeddedAsset* found = find_asset(table, keys[i]);
    // find_asset returns a pointer into the table itself, so the pointer is compared by address.
    ASSERT_EQ(found, &table.entries[i]) << keys[i];
    auto bytes = decompress_asset(*found);
    ASSERT_TRUE(bytes.ok()) << keys[i];
    EXPECT_EQ(*bytes, source_file(keys[i])) << keys[i];
  }
}

TEST(EmbeddedAssets, LookupIsByExactPath) {
  const auto& table = embedded_frontend_assets();
  // Paths are not normalized, so case, queries, trailing or doubled slashes, and prefixes all
  // miss.
  for (const char* path : {"", "/", "index.html", "/Index.html", "/index.html?v=1", "/main.js/",
                           "/assets/quorvin.ICO", "/frontend/main.js", "//main.js"}) {
    EXPECT_EQ(find_asset(table, path), nullptr) << path;
  }
}

TEST(EmbeddedAssets, ContentTypesFollowTheFileKind) {
  EXPECT_EQ(asset_content_type("/index.html"), "text/html");
  EXPECT_EQ(asset_content_type("/styles.css"), "text/css");
  EXPECT_EQ(asset_content_type("/main.js"), "text/javascript");
  EXPECT_EQ(asset_content_type("/assets/quorvin-battlefield-bg.png"), "image/png");
  EXPECT_EQ(asset_content_type("/assets/quorvin.ico"), "image/vnd.microsoft.icon");
}

TEST(EmbeddedAssets, DamagedBytesAreReportedNotServed) {
  // These bytes do not decompress, and the error names the asset's path.
  static const std::uint8_t kGarbage[] = {0xff, 0xff, 0xff, 0x00, 0x12};
  EmbeddedAsset damaged{"/main.js", kGarbage, sizeof kGarbage};
  auto bytes = decompress_asset(damaged);
  ASSERT_FALSE(bytes.ok());
  EXPECT_EQ(bytes.error().message(), "embedded asset /main.js is damaged");
}

TEST(EmbeddedAssets, WindowIconIsTheIconFilesFirstImage) {
  auto icon = embedded_window_icon();
  // A 16 by 16 image at four bytes per pixel.
  ASSERT_EQ(icon.size(), 16u * 16u * 4u);
}

TEST(ShellCommands, LinksTakenOverByTheOpenerAreWebMailAndTelephone) {
  for (const char* url : {"https://a", "http://a", "mailto:x@y", "tel:1", "HTTPS://A"}) {
    EXPECT_TRUE(is_external_link(url)) << url;
  }
  for (const char* url : {"app://localhost/index.html", "file:///etc", "javascript:alert(1)",
                          "data:text/html,x", "ftp://a", "https"}) {
    EXPECT_FALSE(is_external_link(url)) << url;
  }
}

}  // namespace
}  // namespace quorvin::shell
