/*
 * Builds the start description for connect.exe: its folder becomes the working directory, and the
 * four arguments keep their order.
 */
#include "launch/launch_plan.h"

#include <utility>

#include "platform/path_text.h"

namespace quorvin {

LaunchPlan build_launch_plan(std::string_view connect_exe, std::string game_dll,
                             std::string host, std::string username, std::string password) {
  LaunchPlan plan;
  plan.program = path_from_utf8(connect_exe);
  // For a bare "connect.exe" this is empty.
  plan.working_directory = plan.program.parent_path();
  plan.arguments = {std::move(game_dll), std::move(host), std::move(username),
                    std::move(password)};
  return plan;
}

}  // namespace quorvin
