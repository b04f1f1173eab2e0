/*
 * Checks start_detached_program against a fake program that logs its working folder, a marker
 * variable and its arguments to a log file. The fixture points the fake program at that log, sets
 * the marker and clears the gate variable, so the program ends at once unless a test sets a gate
 * file for it to wait on. The tests check that arguments arrive unchanged and that the call
 * returns while the program runs without leaving a child of the test process. They also check that
 * relative paths follow the current folder, that the signal mask is inherited and that a failed
 * start reports the system's error text.
 */
#include "platform/detached_process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "support/fake_program.h"
#include "support/scratch.h"
#include "support/status_text.h"

namespace quorvin::platform {
namespace {

namespace fs = std::filesystem;
using namespace quorvin::testing;

// True when the test process has no child at all, running or ended.
bool has_no_children() {
  int status = 0;
  // waitpid fails with ECHILD only when there is no child at all, because a finished but unreaped
  // child would be returned instead.
  return ::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

class DetachedProgram : public ::testing::Test {
 protected:
  DetachedProgram() {
    env_.set("QUORVIN_FAKE_PROGRAM_LOG", (dir_ / "run.log").string())
        .set("QUORVIN_FAKE_MARK", "from the launcher")
        .set("QUORVIN_FAKE_PROGRAM_GATE", std::nullopt);
    fs::create_directories(dir_ / "client");
    write_fake_program(dir_ / "client/connect.exe");
  }
  TempDir dir_;
  ScopedEnv env_;
};

TEST_F(DetachedProgram, PassesEachArgumentWholeInTheGivenFolderWithTheLaunchersEnvironment) {
  // Quotes, spaces, an empty argument and a star must each arrive as one unchanged argument, with
  // no shell splitting or globbing.
  const std::vector<std::string> arguments{"/games/daoc/game1127.dll", "127.0.0.1",
                                           "Sir \"Quote\" O'Neil", "  p a s s  ", "", "*"};
  ASSERT_EQ(outcome(start_detached_program(dir_ / "client/connect.exe", arguments, dir_ / "client")),
            "ok");
  auto run = fake_program_run(dir_ / "run.log");
  ASSERT_TRUE(run);
  // The reported folder is compared with the canonical path of the folder given.
  EXPECT_EQ(run->folder, fs::canonical(dir_ / "client").string());
  EXPECT_EQ(run->mark, "from the launcher");
  EXPECT_EQ(run->arguments, arguments);
}

TEST_F(DetachedProgram, RepliesWhileTheProgramRunsAndLeavesNoChildBehind) {
  env_.set("QUORVIN_FAKE_PROGRAM_GATE", (dir_ / "gate").string());
  ASSERT_EQ(outcome(start_detached_program(dir_ / "client/connect.exe", {}, dir_ / "client")), "ok");
  ASSERT_TRUE(fake_program_run(dir_ / "run.log"));
  EXPECT_FALSE(fs::exists(dir_ / "run.log.done"));  // still waiting for the gate
  // The start call has returned while the program still waits for the gate, yet the test process
  // has no child.
  EXPECT_TRUE(has_no_children());
  write_file(dir_ / "gate", "");
  ASSERT_TRUE(wait_for_file(dir_ / "run.log.done"));
  EXPECT_TRUE(has_no_children());
}

TEST_F(DetachedProgram, ARelativeProgramPathIsTakenFromTheCurrentFolder) {
  const fs::path before = fs::current_path();
  fs::current_path(dir_.path());
  Status started = start_detached_program("client/connect.exe", {"x"}, "client");
  // The current folder is restored before any assertion, because a failed ASSERT returns at once
  // and would leave it changed for later tests.
  fs::current_path(before);
  ASSERT_EQ(outcome(started), "ok");
  auto run = fake_program_run(dir_ / "run.log");
  ASSERT_TRUE(run);
  EXPECT_EQ(run->folder, fs::canonical(dir_ / "client").string());
}

// The line of /proc/<pid>/status that lists the blocked signals.
std::string blocked_signals(const std::string& status_text) {
  const std::size_t start = status_text.find("SigBlk:");
  // The slice runs from SigBlk: to the end of that line.
  return status_text.substr(start, status_text.find('\n', start) - start);
}

TEST_F(DetachedProgram, TheProgramStartsWithTheLaunchersSignalMask) {
  // The shell reads its own status with builtins only: while it waits for a command it runs,
  // the shell blocks signals of its own accord, which must not be what the test sees.
  write_file(dir_ / "client/mask.sh",
             "#!/bin/sh\n"
             "while IFS= read -r line; do printf '%s\\n' \"$line\"; done < /proc/$$/status > \"$1.part\"\n"
             "mv \"$1.part\" \"$1\"\n");
  fs::permissions(dir_ / "client/mask.sh", fs::perms::owner_all);
  // The script writes its copy under a .part name and renames it, so wait_for_file only sees the
  // status file once it is whole.
  ASSERT_EQ(outcome(start_detached_program(dir_ / "client/mask.sh", {(dir_ / "status").string()},
                                           dir_ / "client")),
            "ok");
  ASSERT_TRUE(wait_for_file(dir_ / "status"));
  // The SigBlk lines must be equal, so the program blocks exactly the signals the test process
  // blocks.
  EXPECT_EQ(blocked_signals(read_file(dir_ / "status")), blocked_signals(read_file("/proc/self/status")));
}

TEST_F(DetachedProgram, FailsWithTheSystemsTextWhenTheProgramCannotBeStarted) {
  write_file(dir_ / "client/plain.exe", "#!/bin/sh\n");  // not executable
  // These bytes have no #! line and are no executable format, so with exec permission set the
  // start fails with ENOEXEC.
  write_file(dir_ / "client/foreign.exe", std::string("\1\2\3\0 no program", 14));
  fs::permissions(dir_ / "client/foreign.exe", fs::perms::owner_all);
  // Each failure comes back from the start call itself with the system's text: a missing file, a
  // file without exec permission, a foreign file and a folder given as the program.
  const std::pair<fs::path, std::string> cases[] = {
      {dir_ / "client/absent.exe", "No such file or directory (os error 2)"},
      {dir_ / "client/plain.exe", "Permission denied (os error 13)"},
      {dir_ / "client/foreign.exe", "Exec format error (os error 8)"},
      {dir_ / "client", "Permission denied (os error 13)"},
  };
  for (const auto& [program, text] : cases) {
    EXPECT_EQ(outcome(start_detached_program(program, {"a"}, dir_ / "client")), text) << program;
  }
  // A missing working folder also fails the start.
  EXPECT_EQ(outcome(start_detached_program(dir_ / "client/connect.exe", {}, dir_ / "absent")),
            "No such file or directory (os error 2)");
  // The fake program never ran, and no failed start leaves a child behind.
  EXPECT_FALSE(fs::exists(dir_ / "run.log"));
  EXPECT_TRUE(has_no_children());
}

}  // namespace
}  // namespace quorvin::platform
