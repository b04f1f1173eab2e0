#pragma once

#include <functional>
#include <string>

#include "app/app_context.h"
#include "base/app_handle.h"
#include "base/result.h"

namespace quorvin::shell {

// One call of the page that is not a shell command, handed to the program.
struct BridgeCall {
  std::string command;
  std::string args_json;  // the call's argument object as JSON text
  // Settles the page's promise: resolved with the JSON value when `ok`, else rejected with it.
  // Callable once, from any thread.
  std::function<void(bool ok, std::string json)> reply;
};

struct ShellHooks {
  // Runs once on the main thread, right after the window was created and before the page's
  // first call is handled.
  std::function<void(AppHandle&)> setup;
  // Runs on the main thread for each call of the program's own page whose name does not begin
  // with "plugin:". Returns false when no command has that name.
  std::function<bool(BridgeCall&, AppHandle&)> invoke;
};

struct ShellOptions {
  // Lets WebKitWebDriver drive the window (the `--automation` argument).
  bool automation = false;
};

// Builds the window application from the context and runs its event loop on the calling
// thread. Returns the exit code once the loop has ended, or the error that kept the shell from
// being built.
Result<int> run_shell(const AppContext& context, ShellHooks hooks, ShellOptions options);

}  // namespace quorvin::shell
