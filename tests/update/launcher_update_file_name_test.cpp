/*
 * These tests show the rules for sanitizing download file names and for picking the installer name
 * from a URL or a version.
 */
#include "update/launcher_update_file_name.h"

#include <gtest/gtest.h>

namespace quorvin {
namespace {

TEST(SanitizeFileName, KeepsOnlyPortableCharacters) {
  // Only ASCII letters, digits, '-', '_' and '.' survive. Percent signs, brackets and multibyte
  // bytes drop out, and backslashes vanish while the dots stay. An input of only dropped
  // characters gives "".
  EXPECT_EQ(sanitize_file_name("my%20setup(1).exe"), "my20setup1.exe");
  EXPECT_EQ(sanitize_file_name("a b#c[d]\xC3\xA9-_.Z9"), "abcd-_.Z9");
  EXPECT_EQ(sanitize_file_name("..\\..\\evil.exe"), "....evil.exe");
  EXPECT_EQ(sanitize_file_name("%$!"), "");
}

TEST(LauncherUpdateFileName, FromTheUrlOrTheVersion) {
  struct Case {
    std::string_view url;
    std::string_view version;
    std::string_view name;
  };
  // The name is the text after the last '/', cut at '?' and sanitized. It is used only when it
  // ends in ".exe", in any case. Otherwise the sanitized version builds the fallback, as "2.0
  // beta" becomes "2.0beta". An empty version gives the fixed update name. "%2F" is not decoded.
  const Case cases[] = {
      {"https://h/dl/Setup.EXE?token=1", "0.2.0", "Setup.EXE"},
      {"https://h/dl/", "v0.2.0", "QuorvinLauncher_v0.2.0_x64-setup.exe"},
      {"https://h/dl/my%20setup(1).exe", "0.2", "my20setup1.exe"},
      {"https://h/get?file=a/b.exe", "0.2", "b.exe"},
      {"https://h/get?file=x.exe", "0.2", "QuorvinLauncher_0.2_x64-setup.exe"},
      {"https://h/dl/", "", "QuorvinLauncher-update.exe"},
      {"https://h/dl/", "2.0 beta", "QuorvinLauncher_2.0beta_x64-setup.exe"},
      {"https://h/dl/.exe", "0.2", ".exe"},
      {"https://h/dl/setup.msi", "0.3", "QuorvinLauncher_0.3_x64-setup.exe"},
      {"setup.exe", "0.2", "setup.exe"},
      {"https://h/dl/..%2F..%2Fsetup.exe", "0.2", "..2F..2Fsetup.exe"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(launcher_update_file_name(c.url, c.version), c.name) << c.url << " " << c.version;
  }
}

}  // namespace
}  // namespace quorvin
