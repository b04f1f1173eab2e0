/*
 * Checks that enclosed_name_components refuses package entry names that are absolute, carry a
 * drive letter or share prefix, hold a NUL byte, or climb above where they start, and that it
 * otherwise splits on either slash kind and drops empty parts. resolve_relative_components then
 * folds "." and ".." away.
 */
#include "install/enclosed_name.h"

#include <gtest/gtest.h>

namespace quorvin {
namespace {

using Parts = std::vector<std::string>;

TEST(EnclosedName, RefusesNamesThatLeaveTheFolder) {
  for (const char* name : {"../x.dll", "a/../../x.dll", "..\\x.dll", "/x.dll", "\\x.dll",
                           "C:\\x.dll", "c:x.dll", "Z:/x.dll", "a:x.dll", "\\\\server\\share\\x.dll",
                           "//server/share/x.dll", "a/./../../x"}) {
    EXPECT_FALSE(enclosed_name_components(name).has_value()) << name;
  }
  // The explicit length of 7 keeps the embedded NUL in the string; built from the bare literal,
  // the name would stop at "a".
  EXPECT_FALSE(enclosed_name_components(std::string("a\0b.dll", 7)).has_value());
}

TEST(EnclosedName, SplitsOnBothSeparators) {
  struct Case {
    const char* name;
    Parts parts;
  } cases[] = {
      {"Client/connect.exe", {"Client", "connect.exe"}},
      {"Client\\data\\x.mpk", {"Client", "data", "x.mpk"}},
      {"a//b/", {"a", "b"}},
      {"a/../b.dll", {"a", "..", "b.dll"}},
      {"./a/./b", {".", "a", "b"}},
      {"ab:c/d", {"ab:c", "d"}},  // a colon after more than one letter is no drive
      {"", {}},
  };
  for (const Case& c : cases) {
    auto parts = enclosed_name_components(c.name);
    ASSERT_TRUE(parts.has_value()) << c.name;
    EXPECT_EQ(*parts, c.parts) << c.name;
  }
}

TEST(EnclosedName, ResolvesRelativeComponents) {
  EXPECT_EQ(resolve_relative_components({"a", "..", "b.dll"}), Parts{"b.dll"});
  EXPECT_EQ(resolve_relative_components({".", "a", "b"}), (Parts{"a", "b"}));
  // A leading ".." has nothing before it to cancel, so resolution gives nullopt instead of a path.
  EXPECT_EQ(resolve_relative_components({"..", "x"}), std::nullopt);
}

}  // namespace
}  // namespace quorvin
