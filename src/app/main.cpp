#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/context_thread.h"
#include "app/frontend_assets.h"
#include "shell/window_shell.h"

int main(int argc, char** argv) {
  using namespace quorvin;
  std::vector<std::string> args(argv, argv + argc);
  bool automation = false;
  for (size_t i = 1; i < args.size(); ++i) automation = automation || args[i] == "--automation";

  EmbeddedAssetRecord record;
  record.assets = &embedded_frontend_assets();
  record.window_icon_rgba = embedded_window_icon();
  auto context = build_app_context_on_thread(std::move(record));
  if (!context) {
    std::fprintf(stderr, "%s\nfailed to create the application context\n",
                 context.error().message().c_str());
    return 101;
  }
  shell::ShellHooks hooks;
  hooks.invoke = [](shell::BridgeCall&) { return false; };
  auto code = shell::run_shell(*context, std::move(hooks), {automation});
  if (!code) {
    std::fprintf(stderr, "error while running Quorvin launcher: %s\n", code.error().message().c_str());
    return 101;
  }
  std::fflush(nullptr);
  _exit(*code);
}
