/*
 * Tests how theme image values become URLs. path_to_file_url turns a local path into a file URL
 * with forward slashes and only spaces escaped. resolve_asset_url trims a value and maps it to a
 * file URL under the theme folder only when it names an existing regular file there. It returns
 * URLs with lowercase schemes, absolute paths, "./" paths and missing names unchanged, and blank
 * values as "".
 */
#include "config/theme_images.h"

#include <gtest/gtest.h>

#include "support/scratch.h"

namespace quorvin {
namespace {

using quorvin::testing::TempDir;
using quorvin::testing::write_file;

TEST(ThemeImages, FileUrlUsesSlashesAndEscapesOnlySpaces) {
  // Only spaces become %20. The "#" stays raw even though it would start a fragment in a URL.
  EXPECT_EQ(path_to_file_url("/data/my theme/bg #1.png"), "file:///data/my%20theme/bg%20#1.png");
  EXPECT_EQ(path_to_file_url("C:\\Users\\a b\\theme\\bg.png"),
            "file:///C:/Users/a%20b/theme/bg.png");
  // A byte that is not valid UTF-8 is replaced by a three-byte sequence rather than
  // percent-escaped.
  EXPECT_EQ(path_to_file_url(std::string("/t/\xFF.png")), "file:///t/\xEF\xBF\xBD.png");
}

TEST(ThemeImages, ResolvesNamesOfExistingThemeFiles) {
  TempDir dir;
  const auto theme_dir = dir / "my theme";
  write_file(theme_dir / "bg.png", "png");
  // A real folder named "HTTPS:" lets the capitals case resolve as a file inside the theme.
  write_file(theme_dir / "HTTPS:" / "x.png", "png");
  write_file(theme_dir / "art" / "news.png", "png");
  // A folder with an image-like name checks that only regular files resolve.
  std::filesystem::create_directories(theme_dir / "folder.png");
  const std::string theme_url = path_to_file_url(theme_dir);

  // Each pair is an input value and the resolved result. Relative names found in the theme become
  // file URLs, and other values come back trimmed.
  const std::pair<std::string, std::string> cases[] = {
      {" bg.png ", theme_url + "/bg.png"},
      {"missing.png", "missing.png"},
      {"  missing.png\t", "missing.png"},
      {"folder.png", "folder.png"},  // a folder is no image file
      {"art\\news.png", theme_url + "/art/news.png"},  // written as on Windows
      {"art/news.png", theme_url + "/art/news.png"},
      {" https://cdn.example/bg.png ", "https://cdn.example/bg.png"},
      {"http://x/y.png", "http://x/y.png"},
      {"file:///z.png", "file:///z.png"},
      {"./bg.png", "./bg.png"},
      {"/bg.png", "/bg.png"},
      {"HTTPS://x.png", theme_url + "/HTTPS://x.png"},  // capitals are no scheme here
      {"   ", ""},
      {"", ""},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(resolve_asset_url(value, theme_dir), expected) << value;
  }
  // The theme folder's own space is escaped, so resolved URLs inherit the %20.
  EXPECT_NE(theme_url.find("my%20theme"), std::string::npos);
}

}  // namespace
}  // namespace quorvin
