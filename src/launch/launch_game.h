#pragma once

#include <string>

#include "base/result.h"
#include "settings/app_state.h"

namespace quorvin {

// The launch_game command: checks the user name, copies the settings, loads the
// configuration for the stored client folder, checks the realm and the client folder, writes
// the game's option files and starts connect.exe against the chosen shard with the game
// library, host, trimmed user name and password as its four arguments. It replies once the
// client has been started and never waits for it. The settings are only read.
Status launch_game(const AppState& ctx, const std::string& username, const std::string& password);

// The start of connect.exe as the command reports it: a failure becomes
// "Failed to start connect.exe: " and the system's text.
Status map_connect_spawn_error(Status started);

}  // namespace quorvin
