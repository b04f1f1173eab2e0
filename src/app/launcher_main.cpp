#include "app/launcher_main.h"

#include <csignal>
#include <cstdio>
#include <string_view>

#include "app/self_test.h"

namespace quorvin {

namespace {

// Writes all of `text`; a closed or missing stream is not an error.
void emit(std::FILE* stream, std::string_view text) {
  if (text.empty()) return;
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace

int launcher_main(std::vector<std::string> args, const WindowStarter& start_window) {
  auto option = self_test_option(args);
  if (!option) return start_window();
  // Output to a reader that went away is dropped rather than ending the process.
  std::signal(SIGPIPE, SIG_IGN);
  SelfTestOutcome outcome = run_self_test(*option, args);
  emit(stdout, outcome.standard_output);
  emit(stderr, outcome.standard_error);
  return outcome.exit_code;
}

}  // namespace quorvin
