/*
 * Tests the dispatcher that turns a named call with JSON arguments into a run of a bound function
 * and a JSON reply. bind ties a name and a function to an ordered list of argument sources.
 * run_command fills those sources in order, stops at the first failure before calling the
 * function, and wraps the value or the error text in a CommandReply. invoke_handler looks a name
 * up, hands the work to the given spawn function and returns at once; the reply arrives later
 * through the callback. The fixture gives each test an isolated data folder and a fresh AppState.
 */
#include "app/command_dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "../support/launcher_paths_in.h"
#include "../support/scratch.h"
#include "json/reader.h"
#include "settings/settings_file.h"

namespace quorvin {
namespace {

using command_args::App;
using command_args::Arg;
using command_args::Ctx;

// Stands in for the window side. Events and exit do nothing, and the folder picker records each
// dialog title and returns whatever picked holds; a test may set that to a path, to no choice or
// to an error.
class FakeApp : public AppHandle {
 public:
  void emit(std::string_view, std::string) override {}
  void exit(int) override {}
  Result<std::optional<std::string>> pick_folder(std::string_view title) override {
    titles.emplace_back(title);
    return picked;
  }
  std::vector<std::string> titles;
  Result<std::optional<std::string>> picked = std::optional<std::string>{};
};

// A parse failure is flagged in the test and yields a null Value, so a bad literal shows up at
// once instead of as a puzzling dispatch result.
json::Value args_of(std::string_view text) {
  auto parsed = json::parse_value(text);
  EXPECT_TRUE(parsed.ok()) << text;
  return parsed.ok() ? *parsed : json::Value();
}

// A command with the launch command's arguments, recording whether its work ran.
std::atomic<int> launch_runs{0};
// Counts every call, so tests can prove that argument errors stop the work before it starts. An
// empty username gives a user error whose text the reply must carry without a prefix.
Status fake_launch(const AppState&, const std::string& username, const std::string&) {
  ++launch_runs;
  if (username.empty()) return LauncherError::user("Enter a username first.");
  return {};
}
Result<std::string> fake_install(AppHandle&, const AppState&, const std::string& folder) {
  return "installed into " + folder;
}

// Ctx is filled from the app state and each Arg from the JSON key of that name, in the listed
// order; App in kInstall passes the AppHandle.
constexpr CommandEntry kLaunch =
    bind<"launch_game", &fake_launch, Ctx, Arg<"username">, Arg<"password">>();
constexpr CommandEntry kInstall =
    bind<"install_client", &fake_install, App, Ctx, Arg<"targetFolder">>();

class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    quorvin::testing::isolate_user_folders(env_, dir_ / "xdg");
    state_ = make_app_state(
        quorvin::testing::launcher_paths_in(dir_ / "launcher", dir_ / "xdg" / "Quorvin" / "Launcher"),
        default_launcher_settings());
    launch_runs = 0;
  }
  // Passes the fixture's state by address; run_command refuses the call when that pointer is null.
  CommandReply run(const CommandEntry& entry, std::string_view args) {
    return run_command(entry, args_of(args), &state_, app_);
  }
  CommandReply run(std::string_view name, std::string_view args) {
    const CommandEntry* entry = find_command(name);
    EXPECT_NE(entry, nullptr) << name;
    // A failed lookup yields a non-ok empty reply, so the test goes on after recording the
    // failure.
    return entry ? run(*entry, args) : CommandReply{false, ""};
  }

  quorvin::testing::ScopedEnv env_;
  quorvin::testing::TempDir dir_;
  AppState state_;
  FakeApp app_;
};

TEST_F(DispatcherTest, ArgumentsAreObtainedInReadingOrderBeforeAnyWork) {
  struct Case {
    const CommandEntry& entry;
    std::string_view args;
    CommandReply reply;
  };
  // Reading order decides which error is shown. With both keys missing, or with username null and
  // password a number, only username is named. Unknown keys such as extra are ignored.
  const Case cases[] = {
      {kLaunch, R"({"username":"arthur"})",
       {false, R"("invalid args `password` for command `launch_game`: command launch_game missing required key password")"}},
      {kLaunch, R"({})",
       {false, R"("invalid args `username` for command `launch_game`: command launch_game missing required key username")"}},
      {kLaunch, R"({"username":null,"password":5})",
       {false, R"("invalid args `username` for command `launch_game`: invalid type: null, expected a string")"}},
      {kInstall, R"({"targetFolder":7})",
       {false, R"("invalid args `targetFolder` for command `install_client`: invalid type: integer `7`, expected a string")"}},
      {kInstall, R"({"targetFolder":"C:\\Games","extra":[1]})", {true, R"("installed into C:\\Games")"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.entry, c.args), c.reply) << c.args;
  }
  EXPECT_EQ(launch_runs, 0);
}

TEST_F(DispatcherTest, ReplyIsTheValueOrTheErrorTextWithoutPrefix) {
  EXPECT_EQ(run(kLaunch, R"({"username":"","password":"x"})"),
            (CommandReply{false, R"("Enter a username first.")"}));
  EXPECT_EQ(run(kLaunch, R"({"username":"arthur","password":"x"})"), (CommandReply{true, "null"}));
  // Both calls reached the function: the empty-username error comes from inside the work, not from
  // argument checking.
  EXPECT_EQ(launch_runs, 2);
}

TEST_F(DispatcherTest, StateThatIsNotRegisteredRefusesTheCall) {
  auto reply = run_command(kLaunch, args_of(R"({"username":"a","password":"b"})"), nullptr, app_);
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(launch_runs, 0);
}

TEST_F(DispatcherTest, NamesMatchExactlyAndUnknownNamesAreNotHandled) {
  EXPECT_NE(find_command("save_settings"), nullptr);
  EXPECT_NE(find_command("choose_client_folder"), nullptr);
  int spawned = 0;
  auto spawn = [&](std::function<void()>) { ++spawned; };
  // Lookup is exact and case-sensitive, so a trailing space, a prefix or a plugin command is
  // unknown. An unknown name gives false and spawns nothing.
  for (const char* name : {"Save_Settings", "save_settings ", "", "plugin:window|title", "save"}) {
    EXPECT_FALSE(invoke_handler(name, json::Value(), &state_, app_, spawn, [](CommandReply) {}))
        << name;
  }
  EXPECT_EQ(spawned, 0);
  // Every pair of registered names is compared, so a duplicate name fails here.
  for (std::size_t i = 0; i < launcher_commands().size(); ++i) {
    for (std::size_t j = i + 1; j < launcher_commands().size(); ++j) {
      EXPECT_NE(launcher_commands()[i].name, launcher_commands()[j].name);
    }
  }
}

TEST_F(DispatcherTest, InvokeStartsATaskAndReturnsBeforeItRuns) {
  std::vector<std::function<void()>> tasks;
  std::vector<CommandReply> replies;
  auto spawn = [&](std::function<void()> task) { tasks.push_back(std::move(task)); };
  ASSERT_TRUE(invoke_handler("save_settings", args_of("{}"), &state_, app_, spawn,
                             [&](CommandReply r) { replies.push_back(r); }));
  ASSERT_TRUE(invoke_handler("save_settings", args_of(R"({"settings":{}})"), &state_, app_, spawn,
                             [&](CommandReply r) { replies.push_back(r); }));
  EXPECT_TRUE(replies.empty());
  ASSERT_EQ(tasks.size(), 2u);
  // Running the tasks in reverse shows that each reply belongs to its own call: the second call's
  // reply arrives first.
  tasks[1]();
  tasks[0]();
  EXPECT_EQ(replies, (std::vector<CommandReply>{
                         {false, R"("invalid args `settings` for command `save_settings`: missing field `client_folder`")"},
                         {false, R"("invalid args `settings` for command `save_settings`: command save_settings missing required key settings")"},
                     }));
}

TEST_F(DispatcherTest, SaveSettingsWritesTheNormalisedRecord) {
  auto patch = json::to_value(default_launcher_settings());
  // Padding around the host and a volume of 11 test normalisation before the write: the stored
  // record has the host trimmed and the volume capped at 10.
  patch.as_object()["shard_host"] = "  play.quorvin.example ";
  patch.as_object()["music_volume"] = 11;
  json::Value::Object args{{"settings", patch}};
  EXPECT_EQ(run("save_settings", json::to_json(json::Value(args))), (CommandReply{true, "null"}));
  auto stored = load_launcher_settings(state_.paths);
  ASSERT_TRUE(stored.ok());
  EXPECT_EQ(stored->shard_host, "play.quorvin.example");
  EXPECT_EQ(stored->music_volume, 10);
}

TEST_F(DispatcherTest, ChooseClientFolderIgnoresItsArgumentsAndRepliesTheChoice) {
  app_.picked = std::optional<std::string>("/games/Quorvin \xF0\x9F\x8F\xB0");
  // Any arguments, even null, are accepted. A choice comes back as a JSON string, no choice as
  // null, and a picker error as its text behind "Folder picker failed: ".
  EXPECT_EQ(run("choose_client_folder", R"({"anything":[1,2]})"),
            (CommandReply{true, "\"/games/Quorvin \xF0\x9F\x8F\xB0\""}));
  app_.picked = std::optional<std::string>();
  EXPECT_EQ(run("choose_client_folder", "null"), (CommandReply{true, "null"}));
  app_.picked = LauncherError::other("the dialog task was cancelled");
  EXPECT_EQ(run("choose_client_folder", "{}"),
            (CommandReply{false, R"("Folder picker failed: the dialog task was cancelled")"}));
  // Each call opens the dialog once, with the same title.
  EXPECT_EQ(app_.titles, std::vector<std::string>(3, "Select Quorvin client folder"));
}

TEST_F(DispatcherTest, CallsRunConcurrentlyAndEachGetsItsOwnReply) {
  // Two folder picks whose dialogs stay open until both have started.
  class BlockingApp : public FakeApp {
   public:
    // Each dialog waits until two are open, so if the spawned tasks ran one after another the
    // first would never return and the test would hang.
    Result<std::optional<std::string>> pick_folder(std::string_view) override {
      std::unique_lock<std::mutex> lock(mutex);
      // me is 1 or 2 by order of entry, which gives each call a distinct folder.
      int me = ++open;
      changed.notify_all();
      changed.wait(lock, [&] { return open == 2; });
      return std::optional<std::string>("/folder/" + std::to_string(me));
    }
    std::mutex mutex;
    std::condition_variable changed;
    int open = 0;
  } app;
  std::vector<std::thread> threads;
  std::mutex replies_mutex;
  std::vector<std::string> replies;
  auto spawn = [&](std::function<void()> task) { threads.emplace_back(std::move(task)); };
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(invoke_handler("choose_client_folder", json::Value(), &state_, app, spawn,
                               [&](CommandReply r) {
                                 std::lock_guard<std::mutex> lock(replies_mutex);
                                 replies.push_back(r.json);
                               }));
  }
  for (auto& thread : threads) thread.join();
  // The replies may finish in either order, so they are sorted before the comparison.
  std::sort(replies.begin(), replies.end());
  EXPECT_EQ(replies, (std::vector<std::string>{"\"/folder/1\"", "\"/folder/2\""}));
}

}  // namespace
}  // namespace quorvin
