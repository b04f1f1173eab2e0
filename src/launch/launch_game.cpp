/*
 * Runs the launch command against a snapshot of the settings and the loaded configuration. It
 * checks the user name, realm and client folder, writes the game's option files into the folder
 * connect.exe starts in, and then starts connect.exe detached. Each check returns a user-facing
 * error before any file is written. If writing the option files fails, no process is started.
 */
#include "launch/launch_game.h"

#include <filesystem>
#include <string_view>

#include "base/text.h"
#include "config/launcher_config_loader.h"
#include "config/server_config.h"
#include "install/client_status.h"
#include "launch/game_config.h"
#include "launch/launch_plan.h"
#include "platform/detached_process.h"
#include "settings/settings_normalizers.h"

namespace quorvin {

namespace {

// Holds the settings lock only while cloning, so loading configuration, checking files and
// starting the process all run without it.
LauncherSettings copy_settings(const AppState& ctx) {
  auto settings = ctx.settings->lock();
  return clone_launcher_settings(*settings);
}

}  // namespace

Status map_connect_spawn_error(Status started) {
  if (started.ok()) return started;
  return LauncherError::user("Failed to start connect.exe: " + started.error().message());
}

Status launch_game(const AppState& ctx, const std::string& username, const std::string& password) {
  const std::string_view player = trim(username);
  if (player.empty()) return LauncherError::user("Enter a username first.");

  const LauncherSettings settings = copy_settings(ctx);

  Result<LoadedConfig> config = load_launcher_config(ctx.paths, settings.client_folder);
  if (!config.ok()) return std::move(config).error();

  // Checked after the configuration loads, so a broken configuration is reported before a missing
  // realm.
  if (normalize_realm(settings.selected_realm).empty()) {
    return LauncherError::user("Select Albion, Hibernia, or Midgard first.");
  }

  const ServerConfig target = effective_server_config(config->server, settings);

  const ClientStatus client = verify_client_folder(settings.client_folder, config->manifest);
  if (!client.ok) return LauncherError::user(client.message);
  if (!client.connect_exe) return LauncherError::user("connect.exe not found.");
  if (!client.game_dll) return LauncherError::user("Game DLL not found.");

  const LaunchPlan plan = build_launch_plan(*client.connect_exe, *client.game_dll,
                                            game_host_argument(target.host),
                                            std::string(player), password);
  // A connect.exe path with no folder part gives an empty working directory, and "." then stands
  // for the current one.
  const std::filesystem::path folder =
      plan.working_directory.empty() ? std::filesystem::path(".") : plan.working_directory;

  if (Status written = write_game_config(folder, settings); !written.ok()) return written;

  return map_connect_spawn_error(
      platform::start_detached_program(plan.program, plan.arguments, folder));
}

}  // namespace quorvin
