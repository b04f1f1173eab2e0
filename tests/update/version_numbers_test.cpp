/*
 * These tests show how version text becomes a list of numbers and how two such lists decide
 * whether a candidate is newer.
 */
#include "update/version_numbers.h"

#include <gtest/gtest.h>

namespace quorvin {
namespace {

TEST(ParseVersionNumbers, DigitRunsSeparatedByAnythingElse) {
  struct Case {
    std::string_view text;
    std::vector<std::uint32_t> numbers;
  };
  // Each run of ASCII digits is one number, with leading zeros dropped. A run above 4294967295 is
  // discarded whole, so "4294967296.2" gives {2}. Non-ASCII digits only separate runs.
  const Case cases[] = {
      {"", {}},
      {"beta", {}},
      {"0.1.4", {0, 1, 4}},
      {"007.x-12 3", {7, 12, 3}},
      {"0.1.4-rc1", {0, 1, 4, 1}},
      {"4294967295", {4294967295u}},
      {"4294967296", {}},
      {"4294967296.2", {2}},
      {"99999999999999999999.3", {3}},
      {"1\xD9\xA3" "2", {1, 2}},  // an Arabic-Indic digit only separates
  };
  for (const Case& c : cases) EXPECT_EQ(parse_version_numbers(c.text), c.numbers) << c.text;
}

TEST(IsNewerVersion, ComparesNumbersNotLetters) {
  struct Case {
    std::string_view candidate;
    std::string_view current;
    bool newer;
  };
  // Trailing zero parts compare equal, so {0,1,4,0} is not newer than {0,1,4}, but {0,1,4,1} is. A
  // candidate with no numbers is never newer, while any numbers beat an empty current version.
  const Case cases[] = {
      {"0.1.5", "0.1.4", true},
      {"v0.1.10", "0.1.4", true},
      {"vv2", "0.1.4", true},
      {" \t0.2\n", "0.1.4", true},
      {"\xE2\x80\x83v0.2", "0.1.4", true},  // Unicode white space is trimmed before the "v"
      {"0.1.4-rc1", "0.1.4", true},
      {"4294967296.2", "0.1.4", true},
      {"1", "0.9.9", true},
      {"0.1.4", "0.1.4", false},
      {"0.1.4.0", "0.1.4", false},
      {"0.01.4", "0.1.4", false},
      {"0.1.3", "0.1.4", false},
      {"0.0.99", "0.1.4", false},
      {"V9", "0.1.4", true},   // the capital only separates: the list is 9
      {"4294967296", "0.1.4", false},
      {"beta", "0.1.4", false},
      {"", "", false},
      {"", "0.1.4", false},
      {"0.1.4", "", true},
      {"4294967295", "4294967294", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_newer_version(c.candidate, c.current), c.newer)
        << c.candidate << " against " << c.current;
  }
}

}  // namespace
}  // namespace quorvin
