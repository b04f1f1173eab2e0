/*
 * Dispatches the shell's built-in commands from the page. run_shell_command looks the command name
 * up in a static table and passes a Call to the matching handler. The Call bundles the script
 * context, the argument object, the target and the reply callback. Handlers read arguments through
 * Call's helpers, build JSC values and settle the page's promise once, through resolve, reject or
 * missing. open_url settles later, from the system opener's callback. Size and position answers
 * are multiplied by the widget's scale factor.
 */
#include "shell/shell_commands.h"

#include <map>
#include <optional>

#include "app/access_table.h"
#include "shell/url_opener.h"

namespace quorvin::shell {

namespace {

// A Call lives on run_shell_command's stack and holds the target and the reply by reference.
// Anything needed after a handler returns must be copied, as open_url does.
struct Call {
  JSCContext* context;
  JSCValue* args;
  ShellCommandTarget& target;
  const ShellReply& reply;

  // This takes over a newly created value: the reply receives it, then the single reference is
  // dropped. A reply that keeps the value must take its own reference.
  void resolve(JSCValue* value) const {
    reply(true, value);
    g_object_unref(value);
  }
  void reject(const std::string& text) const {
    JSCValue* value = jsc_value_new_string(context, text.c_str());
    reply(false, value);
    g_object_unref(value);
  }
  // A string member of the arguments, or nothing when it is absent or not a string.
  std::optional<std::string> text(const char* key) const { return string_member(args, key); }
  // A member counts as present unless it is undefined or null, so { with: null } counts as absent.
  // Arguments that are not an object give false.
  bool has(const char* key) const {
    if (!jsc_value_is_object(args)) return false;
    JSCValue* member = jsc_value_object_get_property(args, key);
    bool present = !jsc_value_is_undefined(member) && !jsc_value_is_null(member);
    g_object_unref(member);
    return present;
  }
  // Only JavaScript numbers count, truncated toward zero: 2.7 gives 2, and the string "2" gives
  // nothing.
  std::optional<std::int64_t> integer(const char* key) const {
    std::optional<std::int64_t> out;
    if (!jsc_value_is_object(args)) return out;
    JSCValue* member = jsc_value_object_get_property(args, key);
    if (jsc_value_is_number(member)) out = static_cast<std::int64_t>(jsc_value_to_double(member));
    g_object_unref(member);
    return out;
  }
  // Serializes the member as JSON text, such as {"a":1}. The result is "null" when args is not an
  // object, when the member is undefined or when serialization yields nothing.
  std::string json(const char* key) const {
    std::string out = "null";
    if (!jsc_value_is_object(args)) return out;
    JSCValue* member = jsc_value_object_get_property(args, key);
    if (!jsc_value_is_undefined(member)) {
      if (char* raw = jsc_value_to_json(member, 0)) {
        out = raw;
        g_free(raw);
      }
    }
    g_object_unref(member);
    return out;
  }
  // Rejects for an argument that is absent or has the wrong type. For command c and key url the
  // text reads: invalid args `url` for command `c`: command c missing required key url.
  void missing(const std::string& command, const char* key) const {
    reject("invalid args `" + std::string(key) + "` for command `" + command +
           "`: command " + command + " missing required key " + key);
  }
  JSCValue* boolean(bool value) const { return jsc_value_new_boolean(context, value); }
  JSCValue* string(const std::string& value) const {
    return jsc_value_new_string(context, value.c_str());
  }
  // Builds a two-key object of numbers, used for the size and position answers.
  JSCValue* pair(const char* a, double x, const char* b, double y) const {
    JSCValue* object = jsc_value_new_object(context, nullptr, nullptr);
    JSCValue* first = jsc_value_new_number(context, x);
    JSCValue* second = jsc_value_new_number(context, y);
    jsc_value_object_set_property(object, a, first);
    jsc_value_object_set_property(object, b, second);
    g_object_unref(first);
    g_object_unref(second);
    return object;
  }
  // Builds a dense array of strings, with indexes assigned in list order.
  JSCValue* strings(std::initializer_list<std::string> items) const {
    JSCValue* array = jsc_value_new_array(context, G_TYPE_NONE);
    guint index = 0;
    for (const auto& item : items) {
      JSCValue* element = string(item);
      jsc_value_object_set_property_at_index(array, index++, element);
      g_object_unref(element);
    }
    return array;
  }
};

// Before the window is realized there is no GdkWindow. No flags are returned then, so the state
// queries below answer false.
GdkWindowState window_state(GtkWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk ? gdk_window_get_state(gdk) : static_cast<GdkWindowState>(0);
}

// Stays all zero while the window is not realized.
GdkRectangle frame_extents(GtkWindow* window) {
  GdkRectangle rect{0, 0, 0, 0};
  if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window))) {
    gdk_window_get_frame_extents(gdk, &rect);
  }
  return rect;
}

using Handler = void (*)(const std::string& command, const Call& call);

// Looks up the url and the optional program, asks the access table, and if allowed opens the URL
// and settles from the opener's callback.
void open_url(const std::string& command, const Call& call) {
  auto url = call.text("url");
  if (!url) return call.missing(command, "url");
  // The program name only shapes the rejection text. It is empty when `with` is absent, and "?"
  // when `with` is present but not a string.
  std::string program = call.has("with") ? call.text("with").value_or("?") : "";
  const auto& table = *call.target.app_context().access;
  // The access table decides from the URL and from whether a program was named at all.
  if (!opener_url_allowed(table, *url, call.has("with"))) {
    return call.reject(url_not_allowed_text(*url, program));
  }
  // The context is referenced and the reply copied because the Call is gone by the time the opener
  // answers. The callback resolves with null on success or rejects with the error text, then
  // releases the context.
  JSCContext* context = JSC_CONTEXT(g_object_ref(call.context));
  ShellReply reply = call.reply;
  open_url_with_system(*url, [context, reply](std::optional<std::string> error) {
    JSCValue* value = error ? jsc_value_new_string(context, error->c_str())
                            : jsc_value_new_null(context);
    reply(!error, value);
    g_object_unref(value);
    g_object_unref(context);
  });
}

// Records the page-assigned listener id under the event name and resolves with that same id.
void listen(const std::string& command, const Call& call) {
  auto event = call.text("event");
  if (!event) return call.missing(command, "event");
  auto id = call.integer("handler");
  if (!id) return call.missing(command, "handler");
  call.target.add_listener(*event, *id);
  call.resolve(jsc_value_new_number(call.context, static_cast<double>(*id)));
}

// Tells the target to drop the listener and resolves with null.
void unlisten(const std::string& command, const Call& call) {
  auto event = call.text("event");
  if (!event) return call.missing(command, "event");
  auto id = call.integer("eventId");
  if (!id) return call.missing(command, "eventId");
  call.target.remove_listener(*event, *id);
  call.resolve(jsc_value_new_null(call.context));
}

// The payload is forwarded as JSON text, "null" when it is omitted. emit_to uses this same
// handler, which reads no target member.
void emit(const std::string& command, const Call& call) {
  auto event = call.text("event");
  if (!event) return call.missing(command, "event");
  call.target.deliver_event(*event, call.json("payload"));
  call.resolve(jsc_value_new_null(call.context));
}

// Built once on first use. A command missing from this table is answered as not available by
// run_shell_command.
const std::map<std::string, Handler, std::less<>>& handlers() {
  static const std::map<std::string, Handler, std::less<>> table{
      {"plugin:opener|open_url", open_url},
      {"plugin:event|listen", listen},
      {"plugin:event|unlisten", unlisten},
      {"plugin:event|emit", emit},
      {"plugin:event|emit_to", emit},
      {"plugin:app|name", [](const std::string&, const Call& c) {
         c.resolve(c.string(c.target.app_context().product_name));
       }},
      {"plugin:app|version", [](const std::string&, const Call& c) {
         c.resolve(c.string(c.target.app_context().version));
       }},
      {"plugin:app|identifier", [](const std::string&, const Call& c) {
         c.resolve(c.string(c.target.app_context().identifier));
       }},
      {"plugin:app|shell_version", [](const std::string&, const Call& c) {
         // Joined as major.minor.micro of the WebKit library that is loaded at run time.
         c.resolve(c.string(std::to_string(webkit_get_major_version()) + "." +
                            std::to_string(webkit_get_minor_version()) + "." +
                            std::to_string(webkit_get_micro_version())));
       }},
      {"plugin:app|supports_multiple_windows", [](const std::string&, const Call& c) {
         c.resolve(c.boolean(false));
       }},
      {"plugin:window|title", [](const std::string&, const Call& c) {
         const char* title = gtk_window_get_title(c.target.window());
         c.resolve(c.string(title ? title : ""));
       }},
      {"plugin:window|get_all_windows", [](const std::string&, const Call& c) {
         // The shell has one window, so the list holds only its configured label; get_all_webviews
         // answers the same way.
         c.resolve(c.strings({c.target.app_context().window.label}));
       }},
      {"plugin:window|scale_factor", [](const std::string&, const Call& c) {
         c.resolve(jsc_value_new_number(c.context,
                                        gtk_widget_get_scale_factor(GTK_WIDGET(c.target.window()))));
       }},
      {"plugin:window|inner_size", [](const std::string&, const Call& c) {
         // gtk_window_get_size gives the size in logical units; multiplying by the scale gives
         // device pixels, so 800x600 at scale 2 gives 1600x1200.
         int width = 0, height = 0, scale = gtk_widget_get_scale_factor(GTK_WIDGET(c.target.window()));
         gtk_window_get_size(c.target.window(), &width, &height);
         c.resolve(c.pair("width", width * scale, "height", height * scale));
       }},
      {"plugin:window|outer_size", [](const std::string&, const Call& c) {
         // Frame extents include the window-manager decorations, so the outer size and position
         // can differ from the inner ones.
         auto rect = frame_extents(c.target.window());
         int scale = gtk_widget_get_scale_factor(GTK_WIDGET(c.target.window()));
         c.resolve(c.pair("width", rect.width * scale, "height", rect.height * scale));
       }},
      {"plugin:window|inner_position", [](const std::string&, const Call& c) {
         // The client area's origin on screen; it stays at 0,0 when the window is not realized.
         int x = 0, y = 0, scale = gtk_widget_get_scale_factor(GTK_WIDGET(c.target.window()));
         if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(c.target.window()))) {
           gdk_window_get_origin(gdk, &x, &y);
         }
         c.resolve(c.pair("x", x * scale, "y", y * scale));
       }},
      {"plugin:window|outer_position", [](const std::string&, const Call& c) {
         auto rect = frame_extents(c.target.window());
         int scale = gtk_widget_get_scale_factor(GTK_WIDGET(c.target.window()));
         c.resolve(c.pair("x", rect.x * scale, "y", rect.y * scale));
       }},
      {"plugin:window|is_maximized", [](const std::string&, const Call& c) {
         c.resolve(c.boolean(gtk_window_is_maximized(c.target.window())));
       }},
      {"plugin:window|is_minimized", [](const std::string&, const Call& c) {
         // A nonzero flag converts to true when passed as bool; the fullscreen and always-on-top
         // queries below work the same way.
         c.resolve(c.boolean(window_state(c.target.window()) & GDK_WINDOW_STATE_ICONIFIED));
       }},
      {"plugin:window|is_fullscreen", [](const std::string&, const Call& c) {
         c.resolve(c.boolean(window_state(c.target.window()) & GDK_WINDOW_STATE_FULLSCREEN));
       }},
      {"plugin:window|is_always_on_top", [](const std::string&, const Call& c) {
         c.resolve(c.boolean(window_state(c.target.window()) & GDK_WINDOW_STATE_ABOVE));
       }},
      {"plugin:window|is_focused", [](const std::string&, const Call& c) {
         c.resolve(c.boolean(gtk_window_is_active(c.target.window())));
       }},
      {"plugin:window|is_decorated", [](const std::string&, const Call& c) {
         c.resolve(c.boolean(gtk_window_get_decorated(c.target.window())));
       }},
      {"plugin:window|is_resizable", [](const std::string&, const Call& c) {
         c.resolve(c.boolean(gtk_window_get_resizable(c.target.window())));
       }},
      {"plugin:window|is_maximizable", [](const std::string&, const Call& c) {
         c.resolve(c.boolean(gtk_window_get_resizable(c.target.window())));
       }},
      {"plugin:window|is_minimizable", [](const std::string&, const Call& c) {
         // Answered from configuration rather than from GTK.
         c.resolve(c.boolean(c.target.app_context().window.minimizable));
       }},
      {"plugin:window|is_closable", [](const std::string&, const Call& c) {
         c.resolve(c.boolean(gtk_window_get_deletable(c.target.window())));
       }},
      {"plugin:window|is_visible", [](const std::string&, const Call& c) {
         c.resolve(c.boolean(gtk_widget_get_visible(GTK_WIDGET(c.target.window()))));
       }},
      {"plugin:window|is_enabled", [](const std::string&, const Call& c) {
         c.resolve(c.boolean(gtk_widget_get_sensitive(GTK_WIDGET(c.target.window()))));
       }},
      {"plugin:window|theme", [](const std::string&, const Call& c) {
         gboolean dark = FALSE;
         // Reads only the prefer-dark setting of the default GTK settings; the theme's own colours
         // are not checked.
         g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
         c.resolve(c.string(dark ? "dark" : "light"));
       }},
      {"plugin:webview|get_all_webviews", [](const std::string&, const Call& c) {
         c.resolve(c.strings({c.target.app_context().window.label}));
       }},
      {"plugin:webview|webview_size", [](const std::string&, const Call& c) {
         // The allocation is in the parent widget's coordinates, so webview_position is relative
         // to the parent and not to the screen.
         GtkAllocation area;
         gtk_widget_get_allocation(GTK_WIDGET(c.target.view()), &area);
         int scale = gtk_widget_get_scale_factor(GTK_WIDGET(c.target.view()));
         c.resolve(c.pair("width", area.width * scale, "height", area.height * scale));
       }},
      {"plugin:webview|webview_position", [](const std::string&, const Call& c) {
         GtkAllocation area;
         gtk_widget_get_allocation(GTK_WIDGET(c.target.view()), &area);
         int scale = gtk_widget_get_scale_factor(GTK_WIDGET(c.target.view()));
         c.resolve(c.pair("x", area.x * scale, "y", area.y * scale));
       }},
  };
  return table;
}

}  // namespace

// The context is taken from args, so every reply is a value of the caller's own script context.
void run_shell_command(const std::string& command, JSCValue* args, ShellCommandTarget& target,
                       ShellReply reply) {
  Call call{jsc_value_get_context(args), args, target, reply};
  auto handler = handlers().find(command);
  // A command unknown to this shell is rejected here before any handler runs.
  if (handler == handlers().end()) return call.reject(command_not_available_text(command));
  handler->second(command, call);
}

// Only a true string counts: a number, or a non-object `object`, gives nothing.
std::optional<std::string> string_member(JSCValue* object, const char* key) {
  std::optional<std::string> out;
  if (!jsc_value_is_object(object)) return out;
  JSCValue* member = jsc_value_object_get_property(object, key);
  if (jsc_value_is_string(member)) {
    char* raw = jsc_value_to_string(member);
    out = raw;
    g_free(raw);
  }
  g_object_unref(member);
  return out;
}

bool is_external_link(const std::string& url) {
  auto scheme_end = url.find(':');
  if (scheme_end == std::string::npos) return false;
  std::string scheme = url.substr(0, scheme_end);
  for (auto& c : scheme) c = static_cast<char>(g_ascii_tolower(c));
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

}  // namespace quorvin::shell
