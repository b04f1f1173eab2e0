#include "config/env_placeholders.h"

#include <gtest/gtest.h>

#include "../support/scratch.h"

namespace quorvin {
namespace {

TEST(ExpandEnvPlaceholders, ReplacesKnownNamesExactlyAndLeavesTheRest) {
  quorvin::testing::ScopedEnv env;
  env.set("QV_LOCAL", "/home/u/.local/share").set("QV_A", "x").set("QV_B", "y");
  struct Case {
    std::string text, expected;
  };
  const Case cases[] = {
      {"%QV_LOCAL%/Quorvin/Client", "/home/u/.local/share/Quorvin/Client"},
      {"%qv_local%/Quorvin", "%qv_local%/Quorvin"},  // the name's case must match
      {"100%", "100%"},
      {"%QV_UNDEFINED_NAME%", "%QV_UNDEFINED_NAME%"},
      {"", ""},
      {"%QV_A%%QV_B%", "xy"},
      {"%QV_A% and %QV_A%", "x and x"},
      {"%%QV_A%%", "%x%"},
  };
  for (const auto& c : cases) EXPECT_EQ(expand_env_placeholders(c.text), c.expected) << c.text;
}

TEST(ExpandEnvPlaceholders, WalksTheListingOnceInOrder) {
  quorvin::testing::ScopedEnv env;
  // New variables are listed in the order they were set.
  env.set("QV_FIRST", "%QV_SECOND%/first").set("QV_SECOND", "second");
  EXPECT_EQ(expand_env_placeholders("%QV_FIRST%"), "second/first");
  // A value that refers to a variable listed earlier keeps the placeholder.
  env.set("QV_THIRD", "%QV_FIRST%");
  EXPECT_EQ(expand_env_placeholders("%QV_THIRD%"), "%QV_FIRST%");
  // An inserted value is not scanned again for its own placeholder.
  env.set("QV_SELF", "%QV_SELF%!");
  EXPECT_EQ(expand_env_placeholders("%QV_SELF%"), "%QV_SELF%!");
}

TEST(ExpandEnvPlaceholders, SkipsValuesThatAreNotUtf8) {
  quorvin::testing::ScopedEnv env;
  env.set("QV_BINARY", "\xFF\xFE");
  EXPECT_EQ(expand_env_placeholders("%QV_BINARY%"), "%QV_BINARY%");
}

}  // namespace
}  // namespace quorvin
