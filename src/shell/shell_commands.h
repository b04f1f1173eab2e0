#pragma once

#include <gtk/gtk.h>
#include <jsc/jsc.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/app_context.h"

namespace quorvin::shell {

// What the shell's own commands act on. Main thread only.
class ShellCommandTarget {
 public:
  virtual ~ShellCommandTarget() = default;
  virtual GtkWindow* window() = 0;
  virtual WebKitWebView* view() = 0;
  virtual const AppContext& app_context() = 0;
  virtual void add_listener(const std::string& event, std::int64_t id) = 0;
  virtual void remove_listener(const std::string& event, std::int64_t id) = 0;
  virtual void deliver_event(const std::string& event, const std::string& payload_json) = 0;
};

// Settles the page's promise with a value of the call's context (resolved when `ok`).
using ShellReply = std::function<void(bool ok, JSCValue* value)>;

// Runs one shell command that the access table allowed: the event commands, the URL opener and
// the window, webview and app queries. An allowed command that this shell does not offer
// answers that it is not available. `args` is the call's argument object. Main thread only.
void run_shell_command(const std::string& command, JSCValue* args, ShellCommandTarget& target,
                       ShellReply reply);

// The member `key` of a script object when it is a string.
std::optional<std::string> string_member(JSCValue* object, const char* key);

// True for the link schemes the URL opener takes over from the web view.
bool is_external_link(const std::string& url);

}  // namespace quorvin::shell
