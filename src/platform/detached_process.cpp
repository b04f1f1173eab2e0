#include "platform/detached_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

extern char** environ;

namespace quorvin::platform {

namespace {

LauncherError os_error(int code) {
  return LauncherError::io(std::error_code(code, std::system_category()));
}

// Reports `code` through the pipe and ends the calling child. Async-signal-safe.
[[noreturn]] void fail_child(int report_fd, int code) {
  while (::write(report_fd, &code, sizeof code) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

// In the program's child: the launcher's own signal handlers give way to the defaults before
// the signal mask is restored, so no signal runs launcher code in the child. Async-signal-safe.
void reset_signals(const sigset_t& mask) {
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    struct sigaction action;
    if (::sigaction(signal_number, nullptr, &action) != 0) continue;
    if (action.sa_handler == SIG_IGN || action.sa_handler == SIG_DFL) continue;
    action.sa_handler = SIG_DFL;
    action.sa_flags = 0;
    ::sigaction(signal_number, &action, nullptr);
  }
  ::sigprocmask(SIG_SETMASK, &mask, nullptr);
}

}  // namespace

Status start_detached_program(const std::filesystem::path& program,
                              const std::vector<std::string>& arguments,
                              const std::filesystem::path& working_directory) {
  std::error_code error;
  const std::filesystem::path absolute_program = std::filesystem::absolute(program, error);
  if (error) return LauncherError::io(error);

  // Everything the children use is prepared here: between fork and exec they only make
  // async-signal-safe calls.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(absolute_program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const char* folder = working_directory.c_str();

  // The program's start is reported through a pipe closed on exec: nothing to read means it
  // started, an error number means it did not.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return os_error(errno);

  // Two forks: the middle child ends at once, so the program is adopted by the system and the
  // launcher keeps no child to wait for. Signals wait until the children are on their own.
  sigset_t all_signals;
  sigset_t old_mask;
  ::sigfillset(&all_signals);
  ::pthread_sigmask(SIG_SETMASK, &all_signals, &old_mask);
  const pid_t middle = ::_Fork();
  if (middle == 0) {
    ::close(report[0]);
    const pid_t child = ::_Fork();
    if (child < 0) fail_child(report[1], errno);
    if (child > 0) ::_exit(0);
    if (::chdir(folder) != 0) fail_child(report[1], errno);
    reset_signals(old_mask);
    ::execve(argv[0], argv.data(), environ);
    fail_child(report[1], errno);
  }
  const int fork_error = errno;
  ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  if (middle < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return os_error(fork_error);
  }

  ::close(report[1]);
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  int code = 0;
  ssize_t got;
  while ((got = ::read(report[0], &code, sizeof code)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof code)) return os_error(code);
  return {};
}

}  // namespace quorvin::platform
