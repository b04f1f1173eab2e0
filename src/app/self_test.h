#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quorvin {

// The checks the program runs without a window.
enum class SelfTestOption { Verify, Launch, Bootstrap, Install };

// The option named by the first argument after the program name (exact case), if any.
std::optional<SelfTestOption> self_test_option(const std::vector<std::string>& args);

// What a self-test prints and the exit code it ends with.
struct SelfTestOutcome {
  int exit_code = 0;
  std::string standard_output;  // the JSON result and a line feed, or nothing
  std::string standard_error;   // the usage or error text and a line feed, or nothing
};

// Runs one self-test on the process arguments (the program name first). Arguments beyond those
// the option uses are ignored.
SelfTestOutcome run_self_test(SelfTestOption option, const std::vector<std::string>& args);

// Written in place of the password in the launch plan.
inline constexpr const char* kPasswordMask = "********";

struct ClientStatus;

// The launch plan of a ready client folder as the launch self-test prints it (indented JSON,
// members in ascending order): the four arguments connect.exe would get, with the password
// masked, connect.exe's path and the folder it would start in.
std::string launch_plan_text(const ClientStatus& status, const std::string& username);

}  // namespace quorvin
