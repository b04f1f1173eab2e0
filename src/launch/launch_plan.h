#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quorvin {

// How the game client is started: connect.exe, the folder it starts in, and its four
// arguments (game library, host, user name, password). Nothing else is passed.
struct LaunchPlan {
  std::filesystem::path program;
  // The folder holding `program`; empty when its path names no folder.
  std::filesystem::path working_directory;
  std::vector<std::string> arguments;
};

// The plan for the paths of a client check (texts as the check gives them), the host
// argument, the user name and the password, each passed on as given.
LaunchPlan build_launch_plan(std::string_view connect_exe, std::string game_dll,
                             std::string host, std::string username, std::string password);

}  // namespace quorvin
