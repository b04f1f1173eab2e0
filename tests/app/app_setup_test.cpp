/*
 * Exercises create_app_state, which resolves the launcher's folders, creates the data folder,
 * loads the settings file into lockable shared state and clears leftovers of interrupted writes.
 * The fixture points the user data folders at a temporary tree, so each test starts with a fresh
 * data folder under xdg/Quorvin/Launcher.
 */
#include "app/app_setup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>

#include "../support/scratch.h"

namespace quorvin {
namespace {

using quorvin::testing::read_file;
using quorvin::testing::write_file;

class AppStateTest : public ::testing::Test {
 protected:
  void SetUp() override { quorvin::testing::isolate_user_folders(env_, dir_ / "xdg"); }
  std::filesystem::path settings_path() const {
    return dir_ / "xdg" / "Quorvin" / "Launcher" / "quorvin-launcher-settings-rs.json";
  }
  quorvin::testing::ScopedEnv env_;
  quorvin::testing::TempDir dir_;
};

TEST_F(AppStateTest, LoadsTheSettingsFile) {
  write_file(settings_path(), R"({"client_folder": "/games/daoc"})");
  // The extra folder passed in comes first among the candidate folders.
  auto state = create_app_state({dir_.path()});
  ASSERT_TRUE(state.ok());
  EXPECT_EQ(state->paths.candidate_dirs.front(), dir_.path());
  EXPECT_EQ(state->settings->lock()->client_folder, "/games/daoc");
}

TEST_F(AppStateTest, UnreadableSettingsFallBackToDefaultsAndStayOnDisk) {
  // Bad JSON and a lone 0xFF byte, which is not valid UTF-8, both give the default settings, and
  // the broken file is left on disk exactly as written.
  for (const std::string broken : {"{not json", "\xFF"}) {
    write_file(settings_path(), broken);
    auto state = create_app_state({});
    ASSERT_TRUE(state.ok());
    EXPECT_EQ(*state->settings->lock(), default_launcher_settings());
    EXPECT_EQ(read_file(settings_path()), broken);
  }
}

TEST_F(AppStateTest, MissingSettingsFileIsNotCreated) {
  auto state = create_app_state({});
  ASSERT_TRUE(state.ok());
  EXPECT_TRUE(std::filesystem::is_directory(state->paths.data_dir));
  EXPECT_FALSE(std::filesystem::exists(settings_path()));
}

// What killed writes left beside the data folder's files goes at the start, except a temporary
// file that a writer (another launcher) holds right now; other files stay.
TEST_F(AppStateTest, StartClearsLeftoversOfInterruptedWritesButNotOnesInUse) {
  const std::filesystem::path data = settings_path().parent_path();
  for (const char* name :
       {".quorvin-launcher-settings-rs.json.tmp", ".launcher-config-cache.json.tmp",
        ".password-key.bin.tmp", ".launcher-theme.json.tmp", "notes.tmp"}) {
    write_file(data / name, "half");
  }
  auto state = create_app_state({});
  ASSERT_TRUE(state.ok());
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(data)) {
    names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  // The settings, config-cache and password-key temporaries are removed; the theme temporary and
  // an unrelated .tmp file stay.
  EXPECT_EQ(names, (std::vector<std::string>{".launcher-theme.json.tmp", "notes.tmp"}));

  write_file(data / ".quorvin-launcher-settings-rs.json.tmp", "being written");
  const int writer = ::open((data / ".quorvin-launcher-settings-rs.json.tmp").c_str(), O_RDWR);
  // The exclusive lock is held across the next create_app_state, so this temporary counts as in
  // use and must survive it.
  ASSERT_EQ(::flock(writer, LOCK_EX), 0);
  ASSERT_TRUE(create_app_state({}).ok());
  ::close(writer);
  EXPECT_EQ(read_file(data / ".quorvin-launcher-settings-rs.json.tmp"), "being written");
}

TEST_F(AppStateTest, FailsOnlyWhenThePathsCannotBeResolved) {
  write_file(dir_ / "blocker", "x");
  // A regular file where the data root should be makes folder creation fail with error 20.
  // Unreadable or missing settings, as the tests above show, do not make create_app_state fail.
  env_.set("XDG_DATA_HOME", (dir_ / "blocker").string());
  auto state = create_app_state({});
  ASSERT_FALSE(state.ok());
  EXPECT_EQ(debug_launcher_error(state.error()),
            "Io(Os { code: 20, message: \"Not a directory\" })");
}

}  // namespace
}  // namespace quorvin
