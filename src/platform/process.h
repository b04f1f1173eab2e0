#pragma once

#include <string>
#include <vector>

#include "base/result.h"

namespace quorvin::platform {

// The text of the error when the program cannot be found on PATH.
inline constexpr const char* kProgramNotFound = "program not found";

// Starts `program` (a name looked up on PATH, or a path) with `arguments` as separate
// arguments, sharing the launcher's standard streams, working folder and environment, and
// waits for it without a time limit. Result: its exit code, read as a signed 32-bit number.
// Failure (`Io`): "program not found", the system's text when it cannot be started or waited
// for, or a note that a signal ended it.
Result<int> run_program_and_wait(const std::string& program,
                                 const std::vector<std::string>& arguments);

// Starts `program` as `run_program_and_wait` does and returns at once, without waiting for it
// or reading its exit code; the launcher keeps no hold on the process (it is reaped in the
// background when it ends). Failure (`Io`): as `run_program_and_wait` when it cannot start.
Status start_program(const std::string& program, const std::vector<std::string>& arguments);

struct ProgramOutput {
  int exit_code = 0;
  std::string output;  // standard output and standard error together
};

// As `run_program_and_wait`, with the program's standard output and error collected instead
// of shared and its standard input closed.
Result<ProgramOutput> run_program_and_collect(const std::string& program,
                                              const std::vector<std::string>& arguments);

}  // namespace quorvin::platform
