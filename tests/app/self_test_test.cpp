// The self-test options, run through the built launcher copied into a temporary folder.

#include "app/self_test.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "../support/scratch.h"
#include "app/launcher_main.h"
#include "install/client_status.h"

namespace quorvin {
namespace {

using quorvin::testing::read_file;
using quorvin::testing::TempDir;
using quorvin::testing::write_file;

// exit_code stays -1 when the process did not end through a normal exit, for example when a signal
// ended it.
struct ProcessResult {
  int exit_code = -1;
  std::string out, err;
};

// Wraps text in single quotes for the shell and turns each quote inside into '\'' (close, escaped
// quote, reopen): it's becomes 'it'\''s'.
std::string shell_quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

class SelfTestBinary : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(bin_dir());
    // Runs a copy of the built launcher from a temporary bin folder, so its install root and the
    // folders above it are known and hold no stray documents.
    std::filesystem::copy_file(QUORVIN_LAUNCHER_BINARY, launcher());
  }
  std::filesystem::path bin_dir() const { return dir_ / "launcher" / "bin"; }
  std::filesystem::path launcher() const { return bin_dir() / "quorvin-launcher"; }
  std::filesystem::path data_dir() const { return dir_ / "xdg" / "Quorvin" / "Launcher"; }

  // The command starts in the temporary folder and drops two session variables, so the child gets
  // no desktop bus or runtime folder from the test's environment. It points XDG_DATA_HOME into the
  // tree and sends stdout and stderr to files that are read back afterwards.
  ProcessResult run(const std::vector<std::string>& args) {
    std::string command = "cd " + shell_quote(dir_.path().string()) +
                          " && env -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR XDG_DATA_HOME=" +
                          shell_quote((dir_ / "xdg").string()) + " " +
                          shell_quote(launcher().string());
    for (const auto& arg : args) command += " " + shell_quote(arg);
    command += " >" + shell_quote((dir_ / "out").string()) + " 2>" +
               shell_quote((dir_ / "err").string());
    // std::system returns a wait status, which WIFEXITED and WEXITSTATUS turn into an exit code.
    int status = std::system(command.c_str());
    ProcessResult result;
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    result.out = read_file(dir_ / "out");
    result.err = read_file(dir_ / "err");
    return result;
  }

  // Builds the report the bootstrap option prints with default documents: members in alphabetical
  // order at a two-space indent, server defaults filled in, and a trailing newline. manifest_dir
  // replaces the bin folder when the manifest is found elsewhere. client_folder is inserted as
  // JSON text that is already escaped.
  std::string bootstrap_report(const std::string& client_folder = "",
                               const std::filesystem::path& manifest_dir = {}) {
    auto root = bin_dir().string();
    auto manifest = (manifest_dir.empty() ? bin_dir() : manifest_dir) / "client-manifest.json";
    return "{\n"
           "  \"install_root\": \"" + root + "\",\n"
           "  \"manifest_client_name\": \"Quorvin DAoC Client\",\n"
           "  \"manifest_path\": \"" + manifest.string() + "\",\n"
           "  \"server\": {\n"
           "    \"clientVersion\": \"1.65\",\n"
           "    \"description\": \"\",\n"
           "    \"host\": \"\",\n"
           "    \"name\": \"Quorvin\",\n"
           "    \"tcpPort\": 10300,\n"
           "    \"udpPort\": 10400\n"
           "  },\n"
           "  \"server_path\": \"" + root + "/quorvin-server.json\",\n"
           "  \"settings_client_folder\": \"" + client_folder + "\",\n"
           "  \"settings_path\": \"" + (data_dir() / "quorvin-launcher-settings-rs.json").string() +
           "\"\n"
           "}\n";
  }

  TempDir dir_;
};

// Each option given too few arguments exits with status 1, prints its own usage line on stderr and
// prints nothing to stdout.
TEST_F(SelfTestBinary, UsageErrorsPrintTheOptionsUsage) {
  const std::string verify = "Usage: --self-test-verify <target-folder>\n";
  const std::string launch = "Usage: --self-test-launch <target-folder> <username> <password>\n";
  const std::string install = "Usage: --self-test-install <zip> <target-folder>\n";
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--self-test-verify"}, verify},
      {{"--self-test-launch"}, launch},
      {{"--self-test-launch", "folder"}, launch},
      {{"--self-test-launch", "folder", "user"}, launch},
      {{"--self-test-install"}, install},
      {{"--self-test-install", "client.zip"}, install},
  };
  for (const auto& [args, usage] : cases) {
    ProcessResult r = run(args);
    EXPECT_EQ(r.exit_code, 1) << args.size();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, usage);
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "xdg")) << "a usage error touches nothing";
}

TEST_F(SelfTestBinary, BootstrapPrintsTheResolutionReportAndCreatesTheDataFolder) {
  ProcessResult r = run({"--self-test-bootstrap"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, bootstrap_report());
  EXPECT_TRUE(std::filesystem::is_directory(data_dir()));
  // The data folder exists but is empty: bootstrap writes no settings file.
  EXPECT_TRUE(std::filesystem::is_empty(data_dir()));

  // Further arguments change nothing.
  ProcessResult extra = run({"--self-test-bootstrap", "--self-test-verify", "x"});
  EXPECT_EQ(extra.exit_code, 0);
  EXPECT_EQ(extra.out, bootstrap_report());
}

TEST_F(SelfTestBinary, BootstrapReadsTheDocumentsBesideAndAboveTheLauncher) {
  auto above = dir_ / "launcher";
  // The empty manifest beside the launcher is skipped, so the one in the parent folder supplies
  // both the client name and the manifest path.
  write_file(bin_dir() / "client-manifest.json", "");  // empty: passed over
  write_file(above / "client-manifest.json", "{\"clientName\": \"Other Client\"}");
  write_file(bin_dir() / "quorvin-server.json",
             "{\"name\": \"Test \\\"Shard\\\"\", \"host\": \"10.0.0.5\", \"udpPort\": 0}");
  write_file(data_dir() / "quorvin-launcher-settings-rs.json",
             "{\"client_folder\": \"C:\\\\Games\\\\DAoC\"}");
  ProcessResult r = run({"--self-test-bootstrap"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The settings value on disk holds single backslashes. The report escapes each one, so the
  // expected text carries two backslash characters for each one on disk.
  std::string expected = bootstrap_report("C:\\\\Games\\\\DAoC", above);
  auto replace = [&](const std::string& from, const std::string& to) {
    expected.replace(expected.find(from), from.size(), to);
  };
  replace("Quorvin DAoC Client", "Other Client");
  replace("\"host\": \"\"", "\"host\": \"10.0.0.5\"");
  replace("\"name\": \"Quorvin\"", "\"name\": \"Test \\\"Shard\\\"\"");
  replace("\"udpPort\": 10400", "\"udpPort\": 0");
  EXPECT_EQ(r.out, expected);
}

TEST_F(SelfTestBinary, BootstrapFailsWithTheMessageNamingTheBrokenFile) {
  struct Case {
    std::filesystem::path file;
    std::string content, reader_text;
  };
  // Each case breaks one document with a wrong type or an out-of-range port. The message names
  // that file and the reader's position, and the file is left as it was.
  const Case cases[] = {
      {bin_dir() / "client-manifest.json", "{\"clientName\": 5}",
       "invalid type: integer `5`, expected a string at line 1 column 16"},
      {data_dir() / "quorvin-launcher-settings-rs.json", "{\"windowed\": 1}",
       "invalid type: integer `1`, expected a boolean at line 1 column 14"},
      {bin_dir() / "quorvin-server.json", "{\"tcpPort\": 65536}",
       "invalid value: integer `65536`, expected u16 at line 1 column 17"},
  };
  for (const auto& c : cases) {
    write_file(c.file, c.content);
    ProcessResult r = run({"--self-test-bootstrap"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Could not read JSON config " + c.file.string() + ": " + c.reader_text + "\n");
    EXPECT_EQ(read_file(c.file), c.content);
    // Removed so that the next case starts with only its own broken file.
    std::filesystem::remove(c.file);
  }

  std::filesystem::create_directories(data_dir() / "quorvin-launcher-settings-rs.json");
  ProcessResult folder = run({"--self-test-bootstrap"});
  EXPECT_EQ(folder.exit_code, 1);
  // A folder where the settings file should be gives the bare OS text, without the JSON prefix.
  EXPECT_EQ(folder.err, "Is a directory (os error 21)\n");
}

TEST_F(SelfTestBinary, BootstrapFailsWhenTheDataFolderCannotBeCreated) {
  // A file named xdg where the data folder's parent should be stops folder creation with error 20.
  write_file(dir_ / "xdg", "a file where the data folder's parent should be");
  ProcessResult r = run({"--self-test-bootstrap"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Not a directory (os error 20)\n");
}

TEST_F(SelfTestBinary, VerifyPrintsTheVerdictAlsoWhenItIsNotOk) {
  // The extra argument is ignored. A failed verify still prints its verdict to stdout, with null
  // in place of the two file paths, and exits with 1.
  ProcessResult r = run({"--self-test-verify", (dir_ / "no-such-folder").string(), "ignored"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out.starts_with("{\n  \"ok\": false,\n  \"message\": \"")) << r.out;
  EXPECT_TRUE(r.out.ends_with("\",\n  \"connect_exe\": null,\n  \"game_dll\": null\n}\n")) << r.out;
}

TEST_F(SelfTestBinary, LaunchOfAFolderThatIsNotAClientPrintsOnlyTheMessage) {
  ProcessResult r = run({"--self-test-launch", (dir_ / "no-such-folder").string(), "user", "secret"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(r.err.empty());
  // The password given on the command line never appears in the error output.
  EXPECT_EQ(r.err.find("secret"), std::string::npos);
}

TEST_F(SelfTestBinary, InstallCreatesTheTargetFolderBeforeItFails) {
  auto target = dir_ / "new" / "client";
  ProcessResult r = run({"--self-test-install", (dir_ / "missing.zip").string(), target.string()});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(r.err.empty());
  // The target folder is created before the missing archive is found.
  EXPECT_TRUE(std::filesystem::is_directory(target));

  write_file(dir_ / "file", "x");
  ProcessResult blocked = run({"--self-test-install", "client.zip", (dir_ / "file" / "client").string()});
  EXPECT_EQ(blocked.exit_code, 1);
  EXPECT_EQ(blocked.err, "Not a directory (os error 20)\n");

  // An empty target is the current folder: nothing to create, the archive decides.
  ProcessResult empty = run({"--self-test-install", (dir_ / "missing.zip").string(), ""});
  EXPECT_EQ(empty.exit_code, 1);
  // An empty target needs no folder, so the error comes from opening the missing archive.
  EXPECT_EQ(empty.err, "No such file or directory (os error 2)\n");
}

TEST(LaunchPlan, ListsTheArgumentsWithThePasswordMaskedInAscendingMemberOrder) {
  ClientStatus ready{true, "Ready: game1127.dll", "/games/daoc/connect.exe",
                     "/games/daoc/game1127.dll"};
  EXPECT_EQ(launch_plan_text(ready, "Player \"One\""),
            "{\n"
            "  \"arguments\": [\n"
            "    \"/games/daoc/game1127.dll\",\n"
            "    \"127.0.0.1\",\n"
            "    \"Player \\\"One\\\"\",\n"
            "    \"********\"\n"
            "  ],\n"
            "  \"connect_exe\": \"/games/daoc/connect.exe\",\n"
            "  \"working_directory\": \"/games/daoc\"\n"
            "}");
  // A bare connect.exe has no parent folder, so the working directory is empty, and a missing DLL
  // leaves an empty first argument.
  ClientStatus bare{true, "Ready: game.dll", "connect.exe", std::nullopt};
  EXPECT_NE(launch_plan_text(bare, "u").find("\"working_directory\": \"\"\n"), std::string::npos);
  EXPECT_NE(launch_plan_text(bare, "u").find("\"arguments\": [\n    \"\",\n"), std::string::npos);
}

TEST(LauncherMain, OnlyAnExactOptionInFirstPlaceRunsASelfTest) {
  int windows = 0;
  // Counts window starts and returns 7, which launcher_main passes back as its own result.
  auto start_window = [&] {
    ++windows;
    return 7;
  };
  // None of these runs a self-test. No arguments at all, the wrong letter case, the option in
  // second place and an option with a suffix all start the window.
  const std::vector<std::vector<std::string>> window_cases = {
      {"quorvin-launcher"},
      {},
      {"quorvin-launcher", "--SELF-TEST-VERIFY", "x"},
      {"quorvin-launcher", "x", "--self-test-verify"},
      {"quorvin-launcher", "--self-test-verify-x"},
  };
  for (const auto& args : window_cases) EXPECT_EQ(launcher_main(args, start_window), 7);
  EXPECT_EQ(windows, static_cast<int>(window_cases.size()));

  // self_test_option reads only the second element, since the first is the program name.
  EXPECT_EQ(self_test_option({"p", "--self-test-verify"}), SelfTestOption::Verify);
  EXPECT_EQ(self_test_option({"p", "--self-test-launch"}), SelfTestOption::Launch);
  EXPECT_EQ(self_test_option({"p", "--self-test-bootstrap"}), SelfTestOption::Bootstrap);
  EXPECT_EQ(self_test_option({"p", "--self-test-install"}), SelfTestOption::Install);
}

}  // namespace
}  // namespace quorvin
