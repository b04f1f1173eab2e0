/*
 * Tests resolve_launcher_paths and find_config_file. The resolver lists any extra folders, then
 * the executable's folder and each of its parents, as the candidate folders for the launcher's
 * JSON documents. It places the data folder under the user data location and creates only that
 * folder. find_config_file walks the candidates in order to pick where a named document is read
 * from.
 */
#include "app/path_resolution.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "../support/scratch.h"

namespace quorvin {
namespace {

using quorvin::testing::ScopedEnv;
using quorvin::testing::TempDir;
using quorvin::testing::write_file;

// Lists a folder and each parent up to the root, which is found because its parent_path is itself:
// /a/b gives /a/b, /a, /.
std::vector<std::filesystem::path> folders_from(std::filesystem::path folder) {
  std::vector<std::filesystem::path> chain;
  for (;;) {
    chain.push_back(folder);
    if (folder.parent_path() == folder) return chain;
    folder = folder.parent_path();
  }
}

class LauncherPathsTest : public ::testing::Test {
 protected:
  void SetUp() override { quorvin::testing::isolate_user_folders(env_, dir_ / "xdg"); }
  std::filesystem::path executable_folder() const {
    // Reads the Linux link to the running test binary; the resolver treats that binary's folder as
    // the install root.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
  }
  ScopedEnv env_;
  TempDir dir_;
};

TEST_F(LauncherPathsTest, ResolvesEveryPathAndCreatesOnlyTheDataFolder) {
  auto paths = resolve_launcher_paths({});
  ASSERT_TRUE(paths.ok()) << paths.error().message();
  EXPECT_EQ(paths->install_root, executable_folder());
  EXPECT_EQ(paths->candidate_dirs, folders_from(executable_folder()));

  auto data = dir_ / "xdg" / "Quorvin" / "Launcher";
  EXPECT_EQ(paths->data_dir, data);
  EXPECT_TRUE(std::filesystem::is_directory(data));
  EXPECT_EQ(paths->cache_path, data / "launcher-config-cache.json");
  EXPECT_EQ(paths->theme_dir, data / "theme");
  EXPECT_FALSE(std::filesystem::exists(paths->theme_dir));
  EXPECT_EQ(paths->theme_path, data / "theme" / "launcher-theme.json");
  EXPECT_EQ(paths->settings_path, data / "quorvin-launcher-settings-rs.json");
  // No file of these names lies beside the test binary or above it.
  EXPECT_EQ(paths->manifest_path, executable_folder() / "client-manifest.json");
  EXPECT_EQ(paths->server_path, executable_folder() / "quorvin-server.json");
  EXPECT_EQ(paths->launcher_config_path, executable_folder() / "launcher-config.json");
  // Still empty: resolving creates the data folder but puts no theme folder or file in it.
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "xdg" / "Quorvin" / "Launcher"));
}

TEST_F(LauncherPathsTest, ExtraFoldersComeFirstOnceEachKeepingTheirLetterCase) {
  std::filesystem::path root = executable_folder();
  std::string upper = root.string();
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The empty entry is dropped and the repeated temporary folder is kept once. The upper-case copy
  // of the executable folder stays as written and takes the place of the real spelling further on.
  auto paths = resolve_launcher_paths({"", upper, dir_.path(), dir_.path()});
  ASSERT_TRUE(paths.ok());
  std::vector<std::filesystem::path> expected{upper, dir_.path()};
  for (const auto& folder : folders_from(root)) {
    if (folder != root) expected.push_back(folder);  // root itself is the upper-case entry's key
  }
  // The temporary folder's parents are not above the executable, so they come once, in order.
  EXPECT_EQ(paths->candidate_dirs, expected);
}

TEST_F(LauncherPathsTest, DataFolderFallsBackToHomeThenTheCurrentDirectory) {
  // With XDG_DATA_HOME unset, the data folder goes under $HOME/.local/share; set calls can be
  // chained.
  env_.set("XDG_DATA_HOME", std::nullopt).set("HOME", (dir_ / "home").string());
  auto from_home = resolve_launcher_paths({});
  ASSERT_TRUE(from_home.ok());
  EXPECT_EQ(from_home->data_dir, dir_ / "home" / ".local" / "share" / "Quorvin" / "Launcher");

  env_.set("HOME", std::nullopt);
  auto before = std::filesystem::current_path();
  ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
  auto from_current = resolve_launcher_paths({});
  // The old working folder is restored before any assertion, so a failure cannot leave later tests
  // running in the temporary folder.
  std::filesystem::current_path(before);
  ASSERT_TRUE(from_current.ok());
  // Both sides are made canonical, so the comparison holds whether the resolved path under the
  // current folder is relative or absolute.
  EXPECT_EQ(std::filesystem::canonical(from_current->data_dir),
            std::filesystem::canonical(dir_ / "Quorvin" / "Launcher"));
}

TEST_F(LauncherPathsTest, DataFolderThatCannotBeCreatedIsAnIoError) {
  write_file(dir_ / "blocker", "a file where a folder should be");
  env_.set("XDG_DATA_HOME", (dir_ / "blocker").string());
  auto paths = resolve_launcher_paths({});
  ASSERT_FALSE(paths.ok());
  EXPECT_EQ(paths.error().kind(), LauncherError::Kind::Io);
  // The message is the OS text followed by the error number in parentheses.
  EXPECT_EQ(paths.error().message(), "Not a directory (os error 20)");
}

TEST(FindConfigFile, TakesTheFirstNonEmptyFileElseTheFirstFolder) {
  TempDir dir;
  auto a = dir / "a", b = dir / "b", c = dir / "c";
  for (const auto& folder : {a, b, c}) std::filesystem::create_directories(folder);
  std::vector<std::filesystem::path> dirs{a, b, c};

  // When no candidate holds the file, the path in the first folder is returned.
  EXPECT_EQ(find_config_file(dirs, "client-manifest.json"), a / "client-manifest.json");

  write_file(a / "client-manifest.json", "");                       // empty: passed over
  std::filesystem::create_directory(b / "client-manifest.json");   // a folder: passed over
  write_file(c / "client-manifest.json", "{}");
  EXPECT_EQ(find_config_file(dirs, "client-manifest.json"), c / "client-manifest.json");

  // A link to a non-empty file counts; a dangling link does not.
  std::filesystem::create_symlink(c / "client-manifest.json", a / "quorvin-server.json");
  std::filesystem::create_symlink(c / "missing.json", b / "launcher-config.json");
  // a's link points at c's non-empty file, so it wins. b's link dangles, and with no real
  // launcher-config.json anywhere the result falls back to the first folder.
  EXPECT_EQ(find_config_file(dirs, "quorvin-server.json"), a / "quorvin-server.json");
  EXPECT_EQ(find_config_file(dirs, "launcher-config.json"), a / "launcher-config.json");
}

}  // namespace
}  // namespace quorvin
