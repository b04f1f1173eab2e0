// The verify, launch and install self-test options, run as the real program.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "zip_fixtures.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

// The result of one launcher run. exit_code stays -1 when the process did not exit normally, and
// out and err hold all of its standard output and standard error.
struct LauncherRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs the launcher in `folder` with the arguments (each quoted for the shell).
LauncherRun run_launcher(const fs::path& folder, const std::vector<std::string>& args,
                 const std::string& environment = "") {
  // The environment text goes before the binary, so the shell sets those variables for this one
  // command only. Each argument is wrapped in single quotes.
  std::string command = "cd '" + folder.string() + "' && " + environment + " '" +
                        std::string(QUORVIN_LAUNCHER_BINARY) + "'";
  for (const std::string& arg : args) command += " '" + arg + "'";
  // Output goes to files in `folder`, which each run overwrites and which are read back below.
  command += " >'" + (folder / "out.txt").string() + "' 2>'" + (folder / "err.txt").string() + "'";
  // std::system returns a wait status. It is decoded with WIFEXITED/WEXITSTATUS, and a run ended
  // by a signal gives -1.
  int status = std::system(command.c_str());
  LauncherRun run;
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = read_file(folder / "out.txt");
  run.err = read_file(folder / "err.txt");
  return run;
}

// Builds the exact verdict text expected on standard output: two-space indents, a trailing
// newline, and null for an empty path. For example, verdict(false, "Client folder not found.", "",
// "") has "connect_exe": null and "game_dll": null.
std::string verdict(bool ok, const std::string& message, const std::string& connect_exe,
                    const std::string& game_dll) {
  auto text = [](const std::string& value) { return value.empty() ? "null" : "\"" + value + "\""; };
  return std::string("{\n  \"ok\": ") + (ok ? "true" : "false") + ",\n  \"message\": \"" +
         message + "\",\n  \"connect_exe\": " + text(connect_exe) + ",\n  \"game_dll\": " +
         text(game_dll) + "\n}\n";
}

// The two files a client folder needs for the verdict to say it is ready.
void make_client(const fs::path& folder) {
  write_file(folder / "connect.exe", "c");
  write_file(folder / "game1127.dll", "g");
}

TEST(SelfTestVerify, PrintsTheVerdictEitherWay) {
  TempDir dir;
  make_client(dir / "client");
  // Without a folder, usage goes to standard error and standard output stays empty.
  LauncherRun usage = run_launcher(dir.path(), {"--self-test-verify"});
  EXPECT_EQ(usage.exit_code, 1);
  EXPECT_EQ(usage.err, "Usage: --self-test-verify <target-folder>\n");
  EXPECT_EQ(usage.out, "");

  // A folder that does not exist still prints a verdict on standard output, but the exit code is
  // 1.
  LauncherRun missing = run_launcher(dir.path(), {"--self-test-verify", (dir / "absent").string()});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.out, verdict(false, "Client folder not found.", "", ""));
  EXPECT_EQ(missing.err, "");

  const std::string client = (dir / "client").string();
  // The extra argument after the folder is ignored.
  LauncherRun ready = run_launcher(dir.path(), {"--self-test-verify", client, "ignored"});
  EXPECT_EQ(ready.exit_code, 0);
  EXPECT_EQ(ready.out, verdict(true, "Ready: game1127.dll", client + "/connect.exe",
                               client + "/game1127.dll"));
}

TEST(SelfTestLaunch, PlansWithoutStartingOrShowingThePassword) {
  TempDir dir;
  make_client(dir / "client");
  const std::string client = (dir / "client").string();
  LauncherRun short_of_one = run_launcher(dir.path(), {"--self-test-launch", client, "arthur"});
  EXPECT_EQ(short_of_one.exit_code, 1);
  EXPECT_EQ(short_of_one.err, "Usage: --self-test-launch <target-folder> <username> <password>\n");

  LauncherRun plan = run_launcher(dir.path(), {"--self-test-launch", client, "arthur", "s3cret-pass"});
  EXPECT_EQ(plan.exit_code, 0) << plan.err;
  // The password never reaches standard output; it is shown as eight asterisks in the argument
  // list.
  EXPECT_EQ(plan.out.find("s3cret-pass"), std::string::npos);
  EXPECT_EQ(plan.out, "{\n  \"arguments\": [\n    \"" + client + "/game1127.dll\",\n"
                      "    \"127.0.0.1\",\n    \"arthur\",\n    \"********\"\n  ],\n"
                      "  \"connect_exe\": \"" + client + "/connect.exe\",\n"
                      "  \"working_directory\": \"" + client + "\"\n}\n");

  // A folder that is not ready gives no plan, and the error goes to standard error.
  LauncherRun not_ready = run_launcher(dir.path(), {"--self-test-launch", (dir / "x").string(), "a", "b"});
  EXPECT_EQ(not_ready.exit_code, 1);
  EXPECT_EQ(not_ready.out, "");
  EXPECT_EQ(not_ready.err, "Client folder not found.\n");
}

TEST(SelfTestInstall, ExtractsAndVerifies) {
  TempDir dir;
  test::ZipBuilder zip;
  zip.deflated("Client/connect.exe", "c");
  zip.deflated("Client/game1127.dll", "g");
  zip.write(dir / "client.zip");
  const std::string target = (dir / "games/client").string();

  LauncherRun usage = run_launcher(dir.path(), {"--self-test-install", (dir / "client.zip").string()});
  EXPECT_EQ(usage.exit_code, 1);
  EXPECT_EQ(usage.err, "Usage: --self-test-install <zip> <target-folder>\n");

  // The Client top folder is stripped, so the verdict paths point straight into the target.
  LauncherRun done = run_launcher(dir.path(), {"--self-test-install", (dir / "client.zip").string(), target});
  EXPECT_EQ(done.exit_code, 0) << done.err;
  EXPECT_EQ(done.out, verdict(true, "Ready: game1127.dll", target + "/connect.exe",
                              target + "/game1127.dll"));
  EXPECT_EQ(read_file(fs::path(target) / "connect.exe"), "c");
}

TEST(SelfTestInstall, Failures) {
  TempDir dir;
  // A missing archive: the target is created, then the system's text.
  LauncherRun missing = run_launcher(dir.path(), {"--self-test-install", (dir / "absent.zip").string(),
                                          (dir / "made").string()});
  // The target folder is created before the archive is opened, and the OS error text is printed.
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.err, "No such file or directory (os error 2)\n");
  EXPECT_EQ(missing.out, "");
  EXPECT_TRUE(fs::is_directory(dir / "made"));

  write_file(dir / "junk.zip", "junk");
  LauncherRun junk = run_launcher(dir.path(), {"--self-test-install", (dir / "junk.zip").string(),
                                       (dir / "t").string()});
  EXPECT_EQ(junk.exit_code, 1);
  EXPECT_EQ(junk.err, "invalid Zip archive: Could not find central directory end\n");

  // Extracted files stay when the check fails afterwards.
  test::ZipBuilder zip;
  zip.deflated("Client/connect.exe", "c");
  zip.deflated("Client/readme.txt", "r");
  zip.write(dir / "no-library.zip");
  // The archive has connect.exe but no game DLL. Extraction still writes its files before
  // verification fails.
  LauncherRun no_library = run_launcher(dir.path(), {"--self-test-install",
                                             (dir / "no-library.zip").string(),
                                             (dir / "partial").string()});
  EXPECT_EQ(no_library.exit_code, 1);
  EXPECT_EQ(no_library.err, "Missing game1127.dll or compatible game DLL.\n");
  EXPECT_EQ(no_library.out, "");
  EXPECT_EQ(read_file(dir / "partial/connect.exe"), "c");

  // The target is created and filled literally; only the check expands placeholders.
  make_client(dir / "expanded");
  write_file(dir / "literal.zip", zip.bytes());
  LauncherRun literal = run_launcher(dir.path(),
                             {"--self-test-install", (dir / "client-ok.zip").string(), "%QV_DIR%"},
                             "QV_DIR='" + (dir / "expanded").string() + "'");
  // The run exits 1, and a folder named literally %QV_DIR% appears in the working folder, even
  // though the variable names a folder that holds a client.
  EXPECT_EQ(literal.exit_code, 1);
  EXPECT_TRUE(fs::is_directory(dir / "%QV_DIR%"));
}

}  // namespace
}  // namespace quorvin
