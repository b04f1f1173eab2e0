/*
 * Tests three platform lookups: the path of the running program, the per-user local application
 * data folder chosen from XDG_DATA_HOME and HOME, and the process's current directory. The table
 * test gives each case a fresh ScopedEnv, so every case sets both variables on its own.
 */
#include "platform/known_folders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "../support/scratch.h"

namespace quorvin::platform {
namespace {

using quorvin::testing::ScopedEnv;

TEST(KnownFolders, ExecutablePathIsThisProgram) {
  auto path = current_executable_path();
  ASSERT_TRUE(path.ok());
  EXPECT_TRUE(path->is_absolute());
  // The test binary has to be built under the name quorvin_tests for this to pass.
  EXPECT_EQ(path->filename(), "quorvin_tests");
}

TEST(KnownFolders, LocalAppDataPrefersAbsoluteXdgDataHomeThenHome) {
  struct Case {
    std::optional<std::string> xdg_data_home;
    std::optional<std::string> home;
    std::optional<std::filesystem::path> expected;
  };
  // An absolute XDG_DATA_HOME is used as it stands; a relative or empty one falls back to HOME
  // plus .local/share; with no usable absolute value at all the result is nullopt.
  const Case cases[] = {
      {"/data/home", "/home/u", std::filesystem::path("/data/home")},
      {"relative/data", "/home/u", std::filesystem::path("/home/u/.local/share")},
      {"", "/home/u", std::filesystem::path("/home/u/.local/share")},
      {std::nullopt, "/home/u", std::filesystem::path("/home/u/.local/share")},
      {std::nullopt, std::nullopt, std::nullopt},
      {"relative", "also-relative", std::nullopt},
  };
  for (const auto& c : cases) {
    ScopedEnv env;
    env.set("XDG_DATA_HOME", c.xdg_data_home).set("HOME", c.home);
    EXPECT_EQ(local_app_data_folder(), c.expected)
        << c.xdg_data_home.value_or("<unset>") << " / " << c.home.value_or("<unset>");
  }
}

TEST(KnownFolders, CurrentDirectoryFollowsTheProcess) {
  quorvin::testing::TempDir dir;
  auto before = current_directory();
  ASSERT_TRUE(before.ok());
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  auto now = current_directory();
  // The old directory is restored before the remaining assertions, so a failure cannot leave the
  // process inside the TempDir.
  ASSERT_EQ(::chdir(before->c_str()), 0);
  ASSERT_TRUE(now.ok());
  // Both sides are made canonical, so a different spelling of the same folder (for example through
  // a linked parent) still compares equal.
  EXPECT_EQ(std::filesystem::canonical(*now), std::filesystem::canonical(dir.path()));
}

}  // namespace
}  // namespace quorvin::platform
