#pragma once

// Runs a piece of a test in a forked copy of the test process, so that limits and a lower
// privilege apply to it alone.

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

namespace quorvin::testing {

struct ChildLimits {
  // A root test process first becomes the user "nobody", so that file permissions hold.
  bool unprivileged = false;
  // The largest file the child may write, in bytes; a longer write fails with EFBIG.
  std::optional<rlim_t> file_size_limit;

  static ChildLimits as_nobody() { return {true, std::nullopt}; }
  static ChildLimits with_file_size_limit(rlim_t bytes) { return {false, bytes}; }
};

// Runs `work` in the child and returns the text it produced (or a note that the child did not
// end normally).
inline std::string run_in_child(const std::function<std::string()>& work, ChildLimits limits = {}) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    ::close(pipe_fds[0]);
    if (limits.unprivileged && ::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
        ::_exit(2);
      }
    }
    if (limits.file_size_limit) {
      ::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{*limits.file_size_limit, *limits.file_size_limit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
    }
    const std::string out = work();
    std::size_t done = 0;
    while (done < out.size()) {
      ssize_t n = ::write(pipe_fds[1], out.data() + done, out.size() - done);
      if (n <= 0) ::_exit(4);
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, n);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return "child failed with status " + std::to_string(status);
  }
  return out;
}

}  // namespace quorvin::testing
