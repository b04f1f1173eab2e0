/*
 * Runs external programs through posix_spawnp, so PATH is searched and the launcher's environment
 * passed on, and waits for them with waitpid. All three public calls go through `spawn`. Only
 * `run_program_and_collect` redirects the streams, into a pipe it reads to end of file before it
 * waits. `start_program` hands the wait to a detached thread.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>

extern char** environ;

namespace quorvin::platform {

namespace {

LauncherError os_error(int code) {
  // ENOENT from posix_spawnp means the program was not found on PATH, so it gets the fixed
  // `kProgramNotFound` text instead of the system's.
  if (code == ENOENT) return LauncherError::io(kProgramNotFound);
  return LauncherError::io(std::error_code(code, std::system_category()));
}

// Spawns the program; `output_fd` (when set) takes its standard output and error and
// /dev/null its standard input.
Result<pid_t> spawn(const std::string& program, const std::vector<std::string>& arguments,
                    std::optional<int> output_fd) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output_fd) {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, *output_fd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, *output_fd, STDERR_FILENO);
  }
  pid_t pid = 0;
  // posix_spawnp reports failure through its return value, not errno, which is why `rc` is what
  // goes to `os_error`.
  int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return os_error(rc);
  return pid;
}

Result<int> wait_for(pid_t pid) {
  int status = 0;
  // EINTR only means a signal interrupted the wait, so the wait is retried; any other failure is
  // reported.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return os_error(errno);
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return LauncherError::io("the program was ended by signal " + std::to_string(WTERMSIG(status)));
}

}  // namespace

Result<int> run_program_and_wait(const std::string& program,
                                 const std::vector<std::string>& arguments) {
  Result<pid_t> pid = spawn(program, arguments, std::nullopt);
  if (!pid.ok()) return std::move(pid).error();
  return wait_for(*pid);
}

Status start_program(const std::string& program, const std::vector<std::string>& arguments) {
  Result<pid_t> pid = spawn(program, arguments, std::nullopt);
  if (!pid.ok()) return std::move(pid).error();
  // Nobody waits for the program; a background reaper keeps it from lingering as a zombie.
  std::thread([child = *pid] {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

Result<ProgramOutput> run_program_and_collect(const std::string& program,
                                              const std::vector<std::string>& arguments) {
  int pipe_fds[2];
  // O_CLOEXEC keeps both pipe ends out of the child except as the dup2 copies on its output and
  // error.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return os_error(errno);
  Result<pid_t> pid = spawn(program, arguments, pipe_fds[1]);
  ::close(pipe_fds[1]);
  if (!pid.ok()) {
    ::close(pipe_fds[0]);
    return std::move(pid).error();
  }
  ProgramOutput result;
  char buffer[4096];
  while (true) {
    ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // Zero is end of file, reached once the program and anything that inherited its output have
    // closed the pipe; a read error also ends collection.
    if (n <= 0) break;
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  Result<int> code = wait_for(*pid);
  if (!code.ok()) return std::move(code).error();
  result.exit_code = *code;
  return result;
}

}  // namespace quorvin::platform
