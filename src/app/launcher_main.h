#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quorvin {

// Starts the window application and returns the process's exit code when it ends.
using WindowStarter = std::function<int()>;

// The program's entry: `args` are the process arguments, the program name first. When the first
// argument after the name is one of the four self-test options (exact case), that check runs
// without a window, prints its JSON on standard output or its error on standard error, and the
// exit code (0 or 1) is returned. Otherwise `start_window` runs and its code is returned.
int launcher_main(std::vector<std::string> args, const WindowStarter& start_window);

}  // namespace quorvin
