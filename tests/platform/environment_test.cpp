/*
 * Checks environment_variables, parse_environment_entry and path_from_windows_text. ScopedEnv sets
 * and removes variables for a single test. The tests then look names up in the listed entries and
 * check their values, their order and the LOCALAPPDATA entry that is added when the process lacks
 * one.
 */
#include "platform/environment.h"

#include "platform/path_text.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "../support/scratch.h"

namespace quorvin::platform {
namespace {

TEST(Environment, ListsVariablesInProcessOrderAndSplitsAtTheFirstInnerEquals) {
  quorvin::testing::ScopedEnv env;
  // The value a=b shows that the name ends at the first equals sign, and an empty value must still
  // be listed.
  env.set("QUORVIN_TEST_FIRST", "a=b").set("QUORVIN_TEST_SECOND", "");
  auto variables = environment_variables();
  auto position = [&](const std::string& name) {
    return std::find_if(variables.begin(), variables.end(),
                        [&](const EnvironmentVariable& v) { return v.name == name; });
  };
  auto first = position("QUORVIN_TEST_FIRST");
  auto second = position("QUORVIN_TEST_SECOND");
  ASSERT_NE(first, variables.end());
  ASSERT_NE(second, variables.end());
  EXPECT_EQ(first->value, "a=b");
  EXPECT_EQ(second->value, "");
  EXPECT_LT(first, second);  // setenv appends new variables in order
}

TEST(Environment, LocalAppDataStandsInWhenTheProcessDoesNotHoldIt) {
  auto value_of = [](const std::string& name) -> std::optional<std::string> {
    for (const auto& v : environment_variables()) {
      if (v.name == name) return v.value;
    }
    return std::nullopt;
  };
  quorvin::testing::ScopedEnv env;
  // With LOCALAPPDATA unset, XDG_DATA_HOME supplies its value and the entry is appended after all
  // others.
  env.set("LOCALAPPDATA", std::nullopt).set("XDG_DATA_HOME", "/data/home");
  EXPECT_EQ(value_of("LOCALAPPDATA"), "/data/home");
  EXPECT_EQ(environment_variables().back().name, "LOCALAPPDATA");
  // A LOCALAPPDATA set in the process wins over the derived value.
  env.set("LOCALAPPDATA", "/own/choice");
  EXPECT_EQ(value_of("LOCALAPPDATA"), "/own/choice");
  // With LOCALAPPDATA, XDG_DATA_HOME and HOME all unset, no entry is made.
  env.set("LOCALAPPDATA", std::nullopt).set("XDG_DATA_HOME", std::nullopt).set("HOME", std::nullopt);
  EXPECT_EQ(value_of("LOCALAPPDATA"), std::nullopt);
}

TEST(PathText, BackslashesOfWindowsTextsSeparateNames) {
  // Each backslash becomes a path separator, and forward slashes stay as they are.
  EXPECT_EQ(path_from_windows_text("/games\\Quorvin\\Client"), std::filesystem::path("/games/Quorvin/Client"));
  EXPECT_EQ(path_from_windows_text("bin\\game.dll"), std::filesystem::path("bin/game.dll"));
  EXPECT_EQ(path_from_windows_text("/plain/path"), std::filesystem::path("/plain/path"));
}

}  // namespace
}  // namespace quorvin::platform

namespace quorvin::platform {
namespace {

TEST(Environment, EntryNameEndsAtTheFirstEqualsAfterItsFirstCharacter) {
  struct Case {
    std::string entry;
    std::optional<std::pair<std::string, std::string>> expected;
  };
  // A leading equals sign belongs to the name, so =C:=C:\Games splits at its second equals sign
  // into =C: and C:\Games. An entry with no equals sign after its first character, such as = or
  // the empty string, gives nullopt.
  const Case cases[] = {
      {"PATH=/usr/bin", std::pair<std::string, std::string>{"PATH", "/usr/bin"}},
      {"=C:=C:\\Games", std::pair<std::string, std::string>{"=C:", "C:\\Games"}},
      {"EMPTY=", std::pair<std::string, std::string>{"EMPTY", ""}},
      {"X=a=b", std::pair<std::string, std::string>{"X", "a=b"}},
      {"NOEQUALS", std::nullopt},
      {"=", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    auto parsed = parse_environment_entry(c.entry);
    // has_value is compared first so that the field checks below never read an empty optional.
    ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.entry;
    if (parsed) {
      EXPECT_EQ(parsed->name, c.expected->first) << c.entry;
      EXPECT_EQ(parsed->value, c.expected->second) << c.entry;
    }
  }
}

}  // namespace
}  // namespace quorvin::platform
