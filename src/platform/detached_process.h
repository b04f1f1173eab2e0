#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"

namespace quorvin::platform {

// Starts `program` with `arguments` in `working_directory` and lets it go. Each argument
// reaches the program as one argument, blanks, quotes and empty values included; no shell is
// involved. The program gets the launcher's environment and standard handles unchanged. It is
// not waited for, its exit code is never read, and it leaves nothing behind in the launcher
// when it ends. A relative program path is taken from the launcher's current folder, not from
// `working_directory`. Failure (`Io`, the system's text): the working folder cannot be entered
// or the program cannot be run.
Status start_detached_program(const std::filesystem::path& program,
                              const std::vector<std::string>& arguments,
                              const std::filesystem::path& working_directory);

}  // namespace quorvin::platform
