/*
 * Builds and runs the single WebKitGTK window that hosts the program's page, and carries calls
 * between the page and native code. run_shell initialises GTK, then build wires the web context,
 * the injected bridge script, the message handler and the window signals, and run drives gtk_main
 * until the window is destroyed. Each page message goes through handle_message: it checks the
 * per-run secret and the page origin, gets a verdict from the access table, and answers through a
 * PendingReply from a shell command or from the program's invoke hook. Events flow the other way
 * through emit and deliver_event, and calls from other threads are moved to the main thread first.
 */
#include "shell/window_shell.h"

#include <gtk/gtk.h>
#include <jsc/jsc.h>
#include <sys/random.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "app/access_table.h"
#include "json/writer.h"
#include "shell/asset_scheme.h"
#include "shell/bridge_script.h"
#include "shell/folder_dialog.h"
#include "shell/shell_commands.h"
#include "shell/task_runtime.h"
#include "shell/url_opener.h"

namespace quorvin::shell {

namespace {

// Loops until all `bytes` random bytes are filled, because one getrandom call may return fewer
// than were asked for. Each byte is then written as two lowercase hex digits, high nibble first:
// 32 bytes give 64 characters, and a byte 0xa7 becomes "a7".
std::string random_hex(size_t bytes) {
  std::string raw(bytes, '\0');
  size_t filled = 0;
  while (filled < bytes) {
    ssize_t got = getrandom(raw.data() + filled, bytes - filled, 0);
    if (got > 0) filled += static_cast<size_t>(got);
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : raw) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

// Replies to one page call; the script message reply is kept until the answer comes back.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;

  // Takes its own references on the reply and the context so both outlive the signal handler. The
  // destructor drops them, and copying is deleted so each reference is dropped exactly once.
  PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
  ~PendingReply() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  // The page's bridge script resolves or rejects its promise from this envelope: `ok` and the
  // value as JSON text, which the script parses. Handing over the text rather than a value
  // keeps the order of object keys, which the web view's transfer of values does not.
  void answer_json(bool ok, const std::string& json) {
    // The three new values are owned here and are unreffed once the envelope has been handed to
    // the reply.
    JSCValue* envelope = jsc_value_new_object(context, nullptr, nullptr);
    JSCValue* flag = jsc_value_new_boolean(context, ok);
    JSCValue* text = jsc_value_new_string(context, json.c_str());
    jsc_value_object_set_property(envelope, "ok", flag);
    jsc_value_object_set_property(envelope, "json", text);
    webkit_script_message_reply_return_value(reply, envelope);
    g_object_unref(text);
    g_object_unref(flag);
    g_object_unref(envelope);
  }
  void answer(bool ok, JSCValue* value) {
    // An undefined result, and a value that cannot be turned into JSON, both become the text null.
    // The exception a failed conversion may leave in the context is cleared so it does not surface
    // in a later call.
    char* raw = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
    jsc_context_clear_exception(context);
    answer_json(ok, raw != nullptr ? raw : "null");
    g_free(raw);
  }
  // The message is sent as a JSON string, so parsing it on the page yields the plain text.
  void reject(const std::string& text) { answer_json(false, json::quote(text)); }
};

class Shell final : public AppHandle, public ShellCommandTarget {
 public:
  // The secret is 64 hex characters and the event hook name ends in 16, both new for each run.
  // build injects both into the bridge script, and deliver_event calls the hook by that name.
  Shell(const AppContext& context, ShellHooks hooks, ShellOptions options)
      : context_(context),
        hooks_(std::move(hooks)),
        options_(options),
        secret_(random_hex(32)),
        event_hook_("__quorvin_event_" + random_hex(8)),
        // bench/bench-window.sh times the start to the page's first call through this line.
        bench_report_(std::getenv("QUORVIN_BENCH_REPORT") != nullptr) {}

  void build();

  // Runs the setup step once, on this turn, before the loop handles the page's first call;
  // then the event loop until the window is gone.
  int run() {
    // std::exchange leaves hooks_.setup empty, so the hook runs at most once.
    if (auto setup = std::exchange(hooks_.setup, nullptr)) setup(*this);
    gtk_main();
    return exit_code_;
  }

  // AppHandle: callable from any thread.
  void emit(std::string_view event, std::string payload_json) override {
    // The event name is copied into a string because the view passed in need not outlive this
    // call, while the task runs later on the main thread.
    run_on_main_thread([this, event = std::string(event), payload = std::move(payload_json)] {
      deliver_event(event, payload);
    });
  }
  void exit(int code) override {
    // The code is stored first; destroying the window then fires on_destroy, which clears the
    // pointers and quits the loop. With no window left, the loop is quit directly, and either way
    // run returns the stored code.
    run_on_main_thread([this, code] {
      exit_code_ = code;
      if (window_ != nullptr) {
        gtk_widget_destroy(window_);
      } else {
        gtk_main_quit();
      }
    });
  }
  Result<std::optional<std::string>> pick_folder(std::string_view title) override {
    // Blocks the calling thread until the dialog, opened on the main thread, hands over its
    // choice. The promise is shared because both the posted task and the dialog callback must keep
    // it alive.
    auto chosen = std::make_shared<std::promise<std::optional<std::string>>>();
    auto answer = chosen->get_future();
    run_on_main_thread([chosen, title = std::string(title)] {
      show_folder_dialog(title, [chosen](std::optional<std::string> folder) {
        chosen->set_value(std::move(folder));
      });
    });
    // An exception from get, such as a broken promise when the callback is dropped without setting
    // a value, becomes a launcher error.
    try {
      return answer.get();
    } catch (const std::exception& error) {
      return LauncherError::other(error.what());
    }
  }

  // ShellCommandTarget: main thread.
  GtkWindow* window() override { return GTK_WINDOW(window_); }
  WebKitWebView* view() override { return view_; }
  const AppContext& app_context() override { return context_; }
  // Ids are kept in a set per event, so adding the same id twice keeps one entry.
  void add_listener(const std::string& event, std::int64_t id) override {
    listeners_[event].insert(id);
  }
  // An event whose last id is removed loses its entry, so listeners_.contains in deliver_event
  // means at least one listener remains. Unknown events and ids are ignored.
  void remove_listener(const std::string& event, std::int64_t id) override {
    auto found = listeners_.find(event);
    if (found == listeners_.end()) return;
    found->second.erase(id);
    if (found->second.empty()) listeners_.erase(found);
  }
  void deliver_event(const std::string& event, const std::string& payload_json) override {
    // Nothing is sent once the view is gone, or when the current document registered no listener
    // for the event.
    if (view_ == nullptr || !listeners_.contains(event)) return;
    // The payload goes as JSON text, parsed by the bridge script, like replies.
    std::string script = "window[\"" + event_hook_ + "\"]&&window[\"" + event_hook_ + "\"](" +
                         json::quote(event) + "," +
                         json::quote(payload_json.empty() ? std::string("null") : payload_json) +
                         ")";
    // The script first checks that the randomly named hook exists, so a document without the
    // bridge script raises no error. The event name and the payload both travel as quoted JSON
    // strings, and an empty payload is sent as null. The result of the evaluation is not awaited.
    webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
  }

 private:
  // Returning TRUE stops other handlers of this signal. The reply itself stays alive through the
  // PendingReply that handle_message creates.
  static gboolean on_message(WebKitUserContentManager*, JSCValue* message,
                             WebKitScriptMessageReply* reply, Shell* self) {
    self->handle_message(message, reply);
    return TRUE;
  }
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, Shell* self) {
    return self->decide_policy(decision, type);
  }
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, Shell* self) {
    // window.open: no second window; web and mail links go to the URL opener.
    self->open_elsewhere(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
    // Returning no web view refuses the new window, whatever open_elsewhere did with the link.
    return nullptr;
  }
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, Shell* self) {
    // A new document starts without listeners.
    if (event == WEBKIT_LOAD_COMMITTED) self->listeners_.clear();
  }
  // Runs whether the window is closed by the user or destroyed by exit. Clearing both pointers
  // makes later calls to exit, deliver_event and is_local_page see that no window exists.
  static void on_destroy(GtkWidget*, Shell* self) {
    self->window_ = nullptr;
    self->view_ = nullptr;
    gtk_main_quit();
  }
  // Connected only in automation mode: a close request for the view destroys the window, which
  // ends the loop through on_destroy.
  static void on_view_close(WebKitWebView*, Shell* self) {
    if (self->window_ != nullptr) gtk_widget_destroy(self->window_);
  }
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                    Shell* self) {
    // Gives the automation session the program name and the running package's version, then has
    // the session reuse the existing view instead of creating another.
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "QuorvinLauncher");
    const auto& version = self->context_.package.version;
    webkit_application_info_set_version(info, static_cast<guint64>(version.major),
                                        static_cast<guint64>(version.minor),
                                        static_cast<guint64>(version.patch));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), self);
  }
  // Hands back the shell's own view, so every view the session asks for is this window's; it is
  // null once the window is gone.
  static WebKitWebView* on_create_web_view(WebKitAutomationSession*, Shell* self) {
    return self->view_;
  }

  // True only when the current URI starts with kPageOrigin. A destroyed view, or a view with no
  // URI yet, counts as not local.
  bool is_local_page() const {
    const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
    return uri != nullptr && std::string_view(uri).starts_with(kPageOrigin);
  }

  void handle_message(JSCValue* message, WebKitScriptMessageReply* script_reply) {
    // Prints the monotonic time in nanoseconds for the first message only, then clears the flag so
    // it never prints again.
    if (bench_report_) {
      bench_report_ = false;
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      std::fprintf(stderr, "quorvin-bench first-command %lld\n",
                   static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    }
    // The reply may be answered, and its last reference dropped, on a command's thread: WebKit
    // objects are released on the main thread all the same.
    std::shared_ptr<PendingReply> pending(
        new PendingReply(script_reply, jsc_value_get_context(message)),
        [](PendingReply* done) { run_on_main_thread([done] { delete done; }); });
    // A missing cmd becomes the empty name and missing args become an empty object, so check_call
    // and the commands always receive text.
    std::string command = string_member(message, "cmd").value_or("");
    std::string args_json = string_member(message, "args").value_or("{}");
    // Only the script injected into our own page knows the secret; a call without it comes from
    // some other page and gets no command, the program's own included.
    bool local = string_member(message, "secret") == secret_ && is_local_page();
    // The origin pairs the window label with the locality the access table rules on.
    CallOrigin origin{context_.window.label, local};

    // Refused ends the call with the not-allowed text. Allowed runs a built-in shell command
    // directly. Dispatch falls through to the program's invoke hook below.
    switch (check_call(*context_.access, command, origin)) {
      case CallVerdict::Refused:
        pending->reject(command_not_allowed_text(command));
        return;
      case CallVerdict::Allowed: {
        // Arguments that are not valid JSON fall back to an empty object. The parse exception left
        // in the context is cleared before the command runs.
        JSCValue* args = jsc_value_new_from_json(pending->context, args_json.c_str());
        if (args == nullptr) args = jsc_value_new_object(pending->context, nullptr, nullptr);
        jsc_context_clear_exception(pending->context);
        // The callback captures the shared PendingReply, so the reply lives until the command
        // answers, even if that happens later on another thread.
        run_shell_command(command, args, *this,
                          [pending](bool ok, JSCValue* value) { pending->answer(ok, value); });
        // Drops only this function's reference to the argument object.
        g_object_unref(args);
        return;
      }
      case CallVerdict::Dispatch:
        break;
    }
    // The hook may reply from any thread, so the JSON text is moved into a task that answers on
    // the main thread, where the reply's JSC values are created.
    BridgeCall call{command, std::move(args_json), [pending](bool ok, std::string json) {
                      run_on_main_thread([pending, ok, json = std::move(json)] {
                        pending->answer_json(ok, json);
                      });
                    }};
    // A missing hook and a hook that returns false both give the page a rejection naming the
    // command.
    if (!hooks_.invoke || !hooks_.invoke(call, *this)) {
      pending->reject("Command " + command + " not found");
    }
  }

  // Links meant for a new window go to the URL opener, within its scope.
  void open_elsewhere(const std::string& uri) {
    // Only links that is_external_link accepts and that the access table lets the URL opener open
    // leave the program. The opener's outcome is ignored.
    if (is_external_link(uri) && opener_url_allowed(*context_.access, uri, false)) {
      open_url_with_system(uri, [](std::optional<std::string>) {});
    }
  }

  gboolean decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    // Response decisions get WebKit's default handling by returning FALSE.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // A navigation counts as a new-window request when WebKit asks for a new window, or when a
    // link is clicked with Ctrl or Shift held.
    bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ||
                      (webkit_navigation_action_get_navigation_type(action) ==
                           WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
                       (webkit_navigation_action_get_modifiers(action) &
                        (GDK_CONTROL_MASK | GDK_SHIFT_MASK)));
    if (new_window) {
      open_elsewhere(uri);
      // The view itself never follows such a link, whether or not open_elsewhere passed it on.
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    // Every other navigation loads only inside kPageOrigin. A plain click to another origin is
    // dropped, not sent to the URL opener.
    if (std::string_view(uri).starts_with(kPageOrigin)) {
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
    }
    return TRUE;
  }

  // A reference, so the AppContext must outlive the shell, which itself lives for the rest of the
  // process.
  const AppContext& context_;
  ShellHooks hooks_;
  ShellOptions options_;
  std::string secret_;
  std::string event_hook_;
  // Set from the environment at construction and cleared by the first message.
  bool bench_report_;
  // Null before build and after on_destroy. exit, deliver_event and is_local_page test for null to
  // tell whether the window still exists.
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  // Maps each event name to the listener ids the current document registered; the map is emptied
  // on every committed load.
  std::map<std::string, std::set<std::int64_t>> listeners_;
  // Set by exit and returned by run; it stays 0 when the window is closed without exit.
  int exit_code_ = 0;
};

void Shell::build() {
  const auto& settings = context_.window;
  // A default icon is set only for exactly 1024 bytes: 16 by 16 RGBA pixels at 8 bits per channel,
  // with 64-byte rows. Any other size leaves the default icon as it was.
  if (context_.default_window_icon.size() == 16 * 16 * 4) {
    GdkPixbuf* icon = gdk_pixbuf_new_from_data(context_.default_window_icon.data(),
                                               GDK_COLORSPACE_RGB, TRUE, 8, 16, 16, 16 * 4,
                                               nullptr, nullptr);
    gtk_window_set_default_icon(icon);
    g_object_unref(icon);
  }

  WebKitWebContext* web_context = webkit_web_context_new();
  webkit_web_context_set_cache_model(web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  register_asset_scheme(web_context, *context_.assets->assets);
  // Automation is allowed, and its session hook connected, only when the automation option is set.
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(web_context, TRUE);
    g_signal_connect(web_context, "automation-started", G_CALLBACK(on_automation_started), this);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  if (context_.inject_global_api) {
    std::string source = bridge_script(secret_, event_hook_);
    // The bridge script goes into the top frame only, at document start, and only for URLs
    // beginning with kPageOrigin, so documents from other origins never receive the secret or the
    // hook name.
    const std::string allowed = std::string(kPageOrigin) + "*";
    const char* allow_list[] = {allowed.c_str(), nullptr};
    WebKitUserScript* script = webkit_user_script_new(
        source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  // The detail quorvin limits on_message to messages sent to a handler of that name.
  g_signal_connect(content, "script-message-with-reply-received::quorvin",
                   G_CALLBACK(on_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content,
                                                                          kBridgeHandlerName,
                                                                          nullptr);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                       "user-content-manager", content,
                                       "is-controlled-by-automation",
                                       options_.automation ? TRUE : FALSE, nullptr));
  // The view holds the context and the content manager through its properties, so the references
  // taken when they were created are dropped here.
  g_object_unref(content);
  g_object_unref(web_context);
  WebKitSettings* view_settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_javascript(view_settings, settings.scripts_enabled);
  // Developer tools stay off, whatever the window settings say.
  webkit_settings_set_enable_developer_extras(view_settings, FALSE);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
  if (options_.automation) g_signal_connect(view_, "close", G_CALLBACK(on_view_close), this);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), settings.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), settings.width, settings.height);
  // The size request serves as the window's minimum size.
  gtk_widget_set_size_request(window_, settings.min_width, settings.min_height);
  gtk_window_set_resizable(GTK_WINDOW(window_), settings.resizable);
  gtk_window_set_decorated(GTK_WINDOW(window_), settings.decorations);
  gtk_window_set_deletable(GTK_WINDOW(window_), settings.closable);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);

  // The start page is the configured path under kPageOrigin, the only origin decide_policy lets
  // the view navigate to.
  std::string page = std::string(kPageOrigin) + settings.page;
  webkit_web_view_load_uri(view_, page.c_str());
  gtk_widget_show_all(window_);
  if (settings.focus) gtk_window_present(GTK_WINDOW(window_));
}

}  // namespace

Result<int> run_shell(const AppContext& context, ShellHooks hooks, ShellOptions options) {
  // Both names are set before GTK starts, so GTK uses them for the program and its window.
  g_set_prgname("quorvin-launcher");
  g_set_application_name(context.product_name.c_str());
  // GTK parses a fixed argument vector that holds only the program name, so the process's real
  // arguments never reach GTK.
  int argc = 1;
  char program[] = "quorvin-launcher";
  char* args[] = {program, nullptr};
  char** argv = args;
  GError* error = nullptr;
  // A failed initialisation returns GTK's message, or a fixed text when GTK gives none, and no
  // window is built.
  if (!gtk_init_with_args(&argc, &argv, nullptr, nullptr, nullptr, &error)) {
    std::string text = error ? error->message : "cannot initialise GTK";
    g_clear_error(&error);
    return LauncherError::other(text);
  }
  // Tasks may still run when the loop ends; the shell stays alive with the process.
  auto* shell = new Shell(context, std::move(hooks), options);
  shell->build();
  // run's exit code becomes the successful result.
  return shell->run();
}

}  // namespace quorvin::shell
