/*
 * Exercises launch_game, which takes the app state, a user name and a password, and either starts
 * connect.exe in the configured client folder or returns a message for the user. A fixture lays
 * out launcher and data folders under a temp dir. It adds a client folder with a fake connect.exe,
 * which logs each start to a file named by an environment variable, and settings pointing at that
 * folder. Tests read the log for folder, environment mark and arguments, then delete it. Several
 * tests fix the order: the user name before the settings lock or configuration, a broken
 * configuration before the realm, and option files before connect.exe starts.
 */
#include "launch/launch_game.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <future>

#include "support/fake_program.h"
#include "support/launcher_paths_in.h"
#include "support/scratch.h"
#include "support/status_text.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;
using namespace quorvin::testing;

// A launcher folder without configuration files, a data folder, and a ready client folder whose
// connect.exe records how it was started.
class LaunchGame : public ::testing::Test {
 protected:
  // The log variable tells the fake program where to record runs, and the mark shows the child
  // inherited the launcher's environment. The gate is cleared so no outside value makes the client
  // wait; one test sets it to keep the client running.
  LaunchGame() {
    env_.set("QUORVIN_FAKE_PROGRAM_LOG", log().string())
        .set("QUORVIN_FAKE_MARK", "launcher environment")
        .set("QUORVIN_FAKE_PROGRAM_GATE", std::nullopt);
    // Only the two folders are created, so the settings file never exists unless launch_game
    // writes it, which the first test relies on.
    LauncherPaths paths = launcher_paths_in(dir_ / "launcher", dir_ / "data");
    fs::create_directories(paths.install_root);
    fs::create_directories(paths.data_dir);

    make_client(client());
    LauncherSettings settings;
    settings.client_folder = client().string();
    settings.selected_realm = "albion";
    // A client folder and realm "albion" make the default state launchable; tests that need a
    // failure clear or change them through change_settings.
    ctx_ = make_app_state(paths, settings);
  }

  fs::path client() const { return dir_ / "client"; }
  fs::path log() const { return dir_ / "connect.log"; }

  static void make_client(const fs::path& folder) {
    write_fake_program(folder / "connect.exe");
    write_file(folder / "game1127.dll", "library");
  }

  // Edits the shared settings under their lock; the guard is local, so the lock is released when
  // this returns, before launch_game runs.
  void change_settings(const std::function<void(LauncherSettings&)>& change) {
    auto settings = ctx_.settings->lock();
    change(*settings);
  }

  LauncherSettings stored_settings() { return *ctx_.settings->lock(); }

  // The run connect.exe recorded; fails the test when it did not start.
  FakeProgramRun launched() {
    // Deleting the log after reading it means the next launched() or started_within_a_moment()
    // only sees a later start.
    std::optional<FakeProgramRun> run = fake_program_run(log());
    EXPECT_TRUE(run) << "connect.exe did not record a start";
    fs::remove(log());
    return run.value_or(FakeProgramRun{});
  }

  // connect.exe writes its record right after it starts; a start would show within this time.
  bool started_within_a_moment() {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return fs::exists(log());
  }

  // The four arguments connect.exe receives, in order: full path of game1127.dll in the client
  // folder, host, user and password.
  std::vector<std::string> arguments(const std::string& host, const std::string& user,
                                     const std::string& password) {
    return {(client() / "game1127.dll").string(), host, user, password};
  }

  TempDir dir_;
  ScopedEnv env_;
  // Declared after dir_ and env_, so it is destroyed before the folder and environment it points
  // at.
  AppState ctx_;
};

TEST_F(LaunchGame, StartsConnectInTheClientFolderWithItsFourArguments) {
  const LauncherSettings before = stored_settings();
  ASSERT_EQ(outcome(launch_game(ctx_, " \t Arthur \u3000", "  sec \"ret\"  ")), "ok");
  FakeProgramRun run = launched();
  // Compared after canonical, so a temp path reached through a symlink still matches the folder
  // the child reports.
  EXPECT_EQ(run.folder, fs::canonical(client()).string());
  EXPECT_EQ(run.mark, "launcher environment");
  EXPECT_EQ(run.arguments, arguments("127.0.0.1", "Arthur", "  sec \"ret\"  "));
  EXPECT_EQ(read_file(client() / "user.dat"),
            "[main]\nwindowed=1\nscreen_width=1280\nscreen_height=720\nbits_per_pixel=32\n"
            "sound=1\nmusic=1\n");

  // An empty password is still the fourth argument.
  ASSERT_EQ(outcome(launch_game(ctx_, "Arthur", "")), "ok");
  EXPECT_EQ(launched().arguments, arguments("127.0.0.1", "Arthur", ""));

  // Nothing is stored: neither the settings in memory nor a settings file change.
  EXPECT_EQ(stored_settings(), before);
  EXPECT_FALSE(fs::exists(ctx_.paths.settings_path));
}

// The configuration is corrupt and both realm and folder are empty, so every later check would
// fail with its own message; getting the user name message proves that check comes first.
TEST_F(LaunchGame, ABlankUserNameFailsBeforeTheLockTheConfigurationAndTheOtherChecks) {
  write_file(ctx_.paths.launcher_config_path, "{");
  change_settings([](LauncherSettings& s) {
    s.selected_realm.clear();
    s.client_folder.clear();
  });
  std::future<std::string> reply;
  bool answered_while_locked = false;
  {
    // The test thread holds the settings lock while launch_game runs on another thread. If the
    // user name check took the lock, the call would block and the 10 second wait would time out.
    auto held = ctx_.settings->lock();
    reply = std::async(std::launch::async,
                       [&] { return outcome(launch_game(ctx_, " \u00a0\t", "pw")); });
    // Sampled while the lock is still held; leaving the block releases it, so a blocked call can
    // finish and reply.get() does not hang.
    answered_while_locked =
        reply.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  }
  EXPECT_TRUE(answered_while_locked) << "the user name check waited for the settings lock";
  EXPECT_EQ(reply.get(), "Enter a username first.");
}

TEST_F(LaunchGame, TheHostArgumentFollowsTheShardChoiceAndNoPortIsPassed) {
  struct Case {
    const char* server_host;
    const char* shard;
    const char* shard_host;
    const char* expected_host;
  };
  const Case cases[] = {
      {"", "live", "ignored.example", "127.0.0.1"},
      {" 0.0.0.0 ", "live", "", "127.0.0.1"},
      {"10.0.0.5 ", "live", "ignored.example", "10.0.0.5"},
      {"10.0.0.5", "local", "ignored.example", "127.0.0.1"},
      {"10.0.0.5", " custom ", " play.example.org ", "play.example.org"},
      {"shard.example", "custom", "  ", "shard.example"},
      {"shard.example", "Custom", "other.example", "shard.example"},
  };
  for (const Case& c : cases) {
    // tcpPort and the shard ports are set to distinct values, yet the argument list has only four
    // entries, so no port reaches connect.exe.
    write_file(ctx_.paths.server_path,
               std::string("{\"host\": \"") + c.server_host + "\", \"tcpPort\": 10300}");
    change_settings([&](LauncherSettings& s) {
      s.selected_shard = c.shard;
      s.shard_host = c.shard_host;
      s.shard_tcp_port = 10500;
      s.shard_udp_port = 10600;
    });
    ASSERT_EQ(outcome(launch_game(ctx_, "Arthur", "pw")), "ok") << c.shard << c.server_host;
    EXPECT_EQ(launched().arguments, arguments(c.expected_host, "Arthur", "pw"))
        << c.shard << " / " << c.server_host;
  }
}

// "ALBION " passes, so case and the trailing blank do not matter. Empty, unknown and two-realm
// values fail with the realm message.
TEST_F(LaunchGame, TheRealmIsCheckedAfterTheConfigurationLoads) {
  change_settings([](LauncherSettings& s) { s.selected_realm = "ALBION "; });
  ASSERT_EQ(outcome(launch_game(ctx_, "Arthur", "pw")), "ok");
  EXPECT_EQ(launched().arguments.size(), 4u);

  for (const char* realm : {"", "atlantis", "albion midgard"}) {
    change_settings([&](LauncherSettings& s) { s.selected_realm = realm; });
    EXPECT_EQ(outcome(launch_game(ctx_, "Arthur", "pw")),
              "Select Albion, Hibernia, or Midgard first.")
        << realm;
  }

  // A broken local configuration document is reported before the realm.
  write_file(ctx_.paths.launcher_config_path, "{\"server\": 5}");
  // "server" holding a number is valid JSON but not the expected object. That message, naming the
  // file, wins over the still-invalid realm "albion midgard" left by the loop, and nothing starts.
  const std::string broken = outcome(launch_game(ctx_, "Arthur", "pw"));
  EXPECT_EQ(broken, "Could not read JSON config " + ctx_.paths.launcher_config_path.string() +
                        ": invalid type: integer `5`, expected struct ServerConfigPatch at line 1 "
                        "column 12");
  EXPECT_FALSE(started_within_a_moment());
}

TEST_F(LaunchGame, AClientFolderThatIsNotReadyFailsWithTheChecksMessage) {
  fs::create_directories(dir_ / "empty");
  fs::create_directories(dir_ / "no-library");
  write_fake_program(dir_ / "no-library/connect.exe");
  // Checked in this order: blank or absent folder, then connect.exe missing, then the game DLL
  // missing.
  const std::pair<std::string, std::string> cases[] = {
      {"", "Client folder not found."},
      {"   ", "Client folder not found."},
      {(dir_ / "absent").string(), "Client folder not found."},
      {(dir_ / "empty").string(), "Missing connect.exe. Install the DAoC client."},
      {(dir_ / "no-library").string(), "Missing game1127.dll or compatible game DLL."},
  };
  for (const auto& [folder, message] : cases) {
    change_settings([&](LauncherSettings& s) { s.client_folder = folder; });
    EXPECT_EQ(outcome(launch_game(ctx_, "Arthur", "pw")), message) << folder;
  }
  // A folder with connect.exe but no DLL gets no user.dat, so these checks run before any option
  // file is written.
  EXPECT_FALSE(fs::exists(dir_ / "no-library/user.dat"));
  EXPECT_FALSE(started_within_a_moment());
}

// %NAME% in the folder setting is replaced by that environment variable's value. The expanded
// folder becomes the working folder and the base of the DLL argument, and option files go there
// instead of the fixture's client folder.
TEST_F(LaunchGame, AFolderWithAPlaceholderIsUsedExpanded) {
  make_client(dir_ / "games/daoc");
  env_.set("QUORVIN_TEST_GAMES", (dir_ / "games").string());
  change_settings([](LauncherSettings& s) { s.client_folder = "%QUORVIN_TEST_GAMES%/daoc"; });
  ASSERT_EQ(outcome(launch_game(ctx_, "Arthur", "pw")), "ok");
  FakeProgramRun run = launched();
  EXPECT_EQ(run.folder, fs::canonical(dir_ / "games/daoc").string());
  EXPECT_EQ(run.arguments.front(), (dir_ / "games/daoc/game1127.dll").string());
  EXPECT_TRUE(fs::exists(dir_ / "games/daoc/user.dat"));
  EXPECT_FALSE(fs::exists(client() / "user.dat"));
}

// With apply_client_config false, user.dat is not created and an existing default.ini is left
// untouched; with it true, user.dat appears and default.ini gains a SpellEffect entry.
TEST_F(LaunchGame, OptionFilesAreWrittenOnlyWhenApplyingIsOn) {
  write_file(client() / "default.ini", "[NameOptions]\n");
  change_settings([](LauncherSettings& s) { s.apply_client_config = false; });
  ASSERT_EQ(outcome(launch_game(ctx_, "Arthur", "pw")), "ok");
  launched();
  EXPECT_FALSE(fs::exists(client() / "user.dat"));
  EXPECT_EQ(read_file(client() / "default.ini"), "[NameOptions]\n");

  change_settings([](LauncherSettings& s) { s.apply_client_config = true; });
  ASSERT_EQ(outcome(launch_game(ctx_, "Arthur", "pw")), "ok");
  launched();
  EXPECT_TRUE(fs::exists(client() / "user.dat"));
  EXPECT_NE(read_file(client() / "default.ini").find("SpellEffect=10,4,1"), std::string::npos);
}

TEST_F(LaunchGame, AFailedOptionFileWriteStopsTheStart) {
  // A folder named user.dat makes the option write fail; the system message is returned as it is.
  fs::create_directories(client() / "user.dat");
  EXPECT_EQ(outcome(launch_game(ctx_, "Arthur", "pw")), "Is a directory (os error 21)");
  EXPECT_FALSE(started_within_a_moment());
}

TEST_F(LaunchGame, AConnectExeTheSystemCannotRunFailsAfterTheOptionFilesWereWritten) {
  // The length is given so the embedded zero byte stays in the file.
  write_file(client() / "connect.exe", std::string("\1\2\3\0 no program", 14));
  // The junk file passes the existence check but cannot be executed. The error gets the
  // connect.exe prefix, and user.dat already exists because option files are written first.
  EXPECT_EQ(outcome(launch_game(ctx_, "Arthur", "pw")),
            "Failed to start connect.exe: Exec format error (os error 8)");
  EXPECT_TRUE(fs::exists(client() / "user.dat"));

  // Without execute permission the system reports a different error under the same prefix.
  fs::permissions(client() / "connect.exe", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(outcome(launch_game(ctx_, "Arthur", "pw")),
            "Failed to start connect.exe: Permission denied (os error 13)");
}

// The gate makes the fake client wait until the gate file exists, so launch_game must reply while
// the client still runs.
TEST_F(LaunchGame, RepliesWhileTheClientRunsAndKeepsNoChild) {
  env_.set("QUORVIN_FAKE_PROGRAM_GATE", (dir_ / "gate").string());
  ASSERT_EQ(outcome(launch_game(ctx_, "Arthur", "pw")), "ok");
  ASSERT_TRUE(wait_for_file(log()));
  EXPECT_FALSE(fs::exists(dir_ / "connect.log.done"));  // the client is still running
  int status = 0;
  // waitpid on any child failing with ECHILD shows this process has no child process at all, so
  // the client was not left as one.
  EXPECT_TRUE(::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD);
  // Creating the gate lets the client finish, which it marks with connect.log.done.
  write_file(dir_ / "gate", "");
  EXPECT_TRUE(wait_for_file(dir_ / "connect.log.done"));
}

// An ok status passes through unchanged; an Io error becomes a User error whose message puts the
// connect.exe prefix before the system's text.
TEST(MapConnectSpawnError, NamesConnectExeBeforeTheSystemsText) {
  EXPECT_TRUE(map_connect_spawn_error(Status()).ok());
  Status failed = map_connect_spawn_error(
      LauncherError::io(std::error_code(ENOENT, std::system_category())));
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().kind(), LauncherError::Kind::User);
  EXPECT_EQ(failed.error().message(),
            "Failed to start connect.exe: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace quorvin
