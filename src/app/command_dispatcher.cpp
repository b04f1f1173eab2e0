/*
 * Holds the program's command table and the two steps of a page call. find_command looks a name up
 * in the table, run_command hands the call to that row's runner, and invoke_handler does both on a
 * task started through the spawner. Each runner obtains its parameters in order and turns the
 * function's result into a reply. The table is a constant array, so its rows keep their declared
 * order and stay valid for the whole run.
 */
#include "app/command_dispatcher.h"

#include "install/install_client.h"
#include "launch/launch_game.h"
#include "settings/choose_client_folder.h"
#include "settings/save_settings.h"
#include "settings/settings_patch.h"
#include "status/bootstrap_state.h"
#include "update/install_launcher_update.h"
#include "update/launcher_update_check.h"

namespace quorvin {

namespace {

using command_args::App;
using command_args::Arg;
using command_args::Ctx;

// The page's `settings` argument, read by the settings patch reader.
struct SettingsArg {
  using type = SettingsPatch;
  // An error from the patch reader ends the call before save_settings runs, as with any other
  // parameter.
  static Result<SettingsPatch> obtain(const CommandCall& call) {
    return settings_patch_from_command(call.command, "settings", call.args);
  }
};

// The state refresh with the probe's usual time limits.
Result<BootstrapState> refresh_state(const AppState& ctx) { return bootstrap_state(ctx); }

// The program's commands; each row names the command, its function and its arguments in
// reading order.
constexpr CommandEntry kCommands[] = {
    bind<"bootstrap_state", &refresh_state, Ctx>(),
    bind<"save_settings", &save_settings, Ctx, SettingsArg>(),
    bind<"choose_client_folder", &choose_client_folder, App>(),
    bind<"install_client", &install_client, App, Ctx, Arg<"targetFolder">>(),
    bind<"launch_game", &launch_game, Ctx, Arg<"username">, Arg<"password">>(),
    bind<"check_launcher_update", &check_launcher_update, Ctx>(),
    bind<"install_launcher_update", &install_launcher_update, App, Ctx>(),
};

}  // namespace

std::span<const CommandEntry> launcher_commands() { return kCommands; }

// Scans the rows in table order and compares names exactly, so "Launch_game" finds no row and
// yields null.
const CommandEntry* find_command(std::string_view name) {
  for (const auto& entry : kCommands) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

CommandReply run_command(const CommandEntry& entry, const json::Value& args, const AppState* state,
                         AppHandle& app) {
  return entry.run(CommandCall{entry.name, args, state, app});
}

bool invoke_handler(std::string_view name, json::Value args, const AppState* state, AppHandle& app,
                    const TaskSpawner& spawn, ReplyFn reply) {
  const CommandEntry* entry = find_command(name);
  if (entry == nullptr) return false;
  // The arguments and the reply callback are moved into the task, so they outlive this call.
  // `entry` points into the constant table. `app` is held by reference, so the caller's handle
  // must outlive the task.
  spawn([entry, args = std::move(args), state, &app, reply = std::move(reply)] {
    reply(run_command(*entry, args, state, app));
  });
  return true;
}

}  // namespace quorvin
