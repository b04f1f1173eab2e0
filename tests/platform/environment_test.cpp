#include "platform/environment.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "../support/scratch.h"

namespace quorvin::platform {
namespace {

TEST(Environment, ListsVariablesInProcessOrderAndSplitsAtTheFirstInnerEquals) {
  quorvin::testing::ScopedEnv env;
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

}  // namespace
}  // namespace quorvin::platform

namespace quorvin::platform {
namespace {

TEST(Environment, EntryNameEndsAtTheFirstEqualsAfterItsFirstCharacter) {
  struct Case {
    std::string entry;
    std::optional<std::pair<std::string, std::string>> expected;
  };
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
    ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.entry;
    if (parsed) {
      EXPECT_EQ(parsed->name, c.expected->first) << c.entry;
      EXPECT_EQ(parsed->value, c.expected->second) << c.entry;
    }
  }
}

}  // namespace
}  // namespace quorvin::platform
