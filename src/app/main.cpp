#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/app_setup.h"
#include "app/command_dispatcher.h"
#include "app/context_thread.h"
#include "app/frontend_assets.h"
#include "app/launcher_main.h"
#include "json/reader.h"
#include "platform/known_folders.h"
#include "shell/task_runtime.h"
#include "shell/window_shell.h"

namespace quorvin {
namespace {

constexpr int kFatalExitCode = 101;

[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(nullptr);
  _exit(kFatalExitCode);
}

// The one AppState, registered by the setup step and kept until the process ends.
std::optional<AppState> registered_state;

// The setup step: the resource folder (the executable's folder) joins the candidate folders,
// the paths are resolved and the settings loaded (the defaults when the file cannot be read).
void setup_app_state(AppHandle&) {
  std::vector<std::filesystem::path> extra_dirs;
  if (auto executable = platform::current_executable_path()) {
    extra_dirs.push_back(executable->parent_path());
  }
  auto state = create_app_state(std::move(extra_dirs));
  if (!state) fatal("failed to prepare launcher paths: " + debug_launcher_error(state.error()));
  if (!registered_state) registered_state.emplace(std::move(*state));
}

bool invoke_command(shell::BridgeCall& call, AppHandle& app) {
  if (!find_command(call.command)) return false;
  auto args = json::parse_value(call.args_json);
  json::Value arguments = args ? std::move(*args) : json::Value(json::Value::Object{});
  const AppState* state = registered_state ? &*registered_state : nullptr;
  return invoke_handler(call.command, std::move(arguments), state, app, shell::spawn_task,
                        [reply = std::move(call.reply)](CommandReply answer) {
                          reply(answer.ok, std::move(answer.json));
                        });
}

int start_window(const std::vector<std::string>& args) {
  shell::ShellOptions options;
  for (size_t i = 1; i < args.size(); ++i) options.automation |= args[i] == "--automation";

  EmbeddedAssetRecord record;
  record.assets = &embedded_frontend_assets();
  record.window_icon_rgba = embedded_window_icon();
  auto context = build_app_context_on_thread(std::move(record));
  if (!context) {
    fatal(context.error().message() + "\nthe application context could not be created");
  }

  shell::ShellHooks hooks{setup_app_state, invoke_command};
  auto code = shell::run_shell(*context, std::move(hooks), options);
  if (!code) fatal("error while running Quorvin launcher: " + code.error().message());
  // Command tasks still running are dropped with the process.
  std::fflush(nullptr);
  _exit(*code);
}

}  // namespace
}  // namespace quorvin

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  return quorvin::launcher_main(args, [&args] { return quorvin::start_window(args); });
}
