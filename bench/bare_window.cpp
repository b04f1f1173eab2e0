// The baseline of the window benchmark: a bare WebKitGTK window of the launcher's size that
// loads a page from a custom scheme and reports when the page sends its first message, as the
// launcher does when QUORVIN_BENCH_REPORT is set.
//
//   bench_bare_window              a blank page that sends one message when its script runs
//   bench_bare_window <folder>     the files of <folder> (the launcher's page), read from disk,
//                                  with a stand-in global object whose invoke sends the message
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// The page's only script posts 'ready' to the bench handler, so the first message arrives as soon
// as that script runs. It is served only when no folder is given.
constexpr const char kBlankPage[] =
    "<!DOCTYPE html><html><head><title>bare</title></head><body><script>"
    "window.webkit.messageHandlers.bench.postMessage('ready');"
    "</script></body></html>";

// Injected at document start into the top frame only when a folder is given. invoke posts the
// command name and returns a promise that never settles, so the page's first invoke is the timed
// event. listen resolves to a no-op function and openUrl resolves at once.
constexpr const char kStandInBridge[] =
    "window.__QUORVIN__ = {"
    "  core: { invoke: (cmd) => { window.webkit.messageHandlers.bench.postMessage(cmd);"
    "                             return new Promise(() => {}); } },"
    "  event: { listen: () => Promise.resolve(() => {}) },"
    "  opener: { openUrl: () => Promise.resolve() } };";

// Set once from argv[1] before the main loop starts; empty selects the blank page.
std::string folder;

// Compares suffixes case-sensitively. For example, "/app.js" gives "text/javascript", while ".PNG"
// or a path with no listed extension gives "application/octet-stream".
const char* content_type(const std::string& path) {
  struct Type { const char* extension; const char* type; };
  static const Type kTypes[] = {{".html", "text/html"}, {".css", "text/css"},
                                {".js", "text/javascript"}, {".png", "image/png"},
                                {".ico", "image/vnd.microsoft.icon"}};
  for (const auto& t : kTypes) {
    if (path.size() >= std::strlen(t.extension) &&
        path.compare(path.size() - std::strlen(t.extension), std::string::npos, t.extension) == 0) {
      return t.type;
    }
  }
  return "application/octet-stream";
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  // In blank mode the requested path is ignored, and every request receives the blank page.
  if (folder.empty()) {
    GInputStream* stream =
        g_memory_input_stream_new_from_data(kBlankPage, std::strlen(kBlankPage), nullptr);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(std::strlen(kBlankPage)),
                                     "text/html");
    g_object_unref(stream);
    return;
  }
  // The URI path, such as "/index.html", is appended to folder directly, so the folder "page"
  // reads "page/index.html".
  std::string path = webkit_uri_scheme_request_get_path(request);
  gchar* data = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  // A file that cannot be read finishes the request with GLib's error, which is freed only after
  // it has been handed over.
  if (!g_file_get_contents((folder + path).c_str(), &data, &size, &error)) {
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // g_free makes the stream own the file buffer. Unreferencing the response and the stream after
  // finishing drops only this function's references.
  GInputStream* stream = g_memory_input_stream_new_from_data(data, static_cast<gssize>(size), g_free);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_content_type(response, content_type(path));
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void on_message(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {
  static bool reported = false;
  // The flag is set only when the variable is present, so the report prints at most once, and
  // never without the variable.
  if (reported || std::getenv("QUORVIN_BENCH_REPORT") == nullptr) return;
  reported = true;
  timespec now{};
  // Monotonic nanoseconds: 12 s and 5 ns print as 12000000005. These are comparable only with
  // monotonic readings on the same machine.
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::fprintf(stderr, "quorvin-bench first-command %lld\n",
               static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) folder = argv[1];
  // Giving GTK a count of 1 means only the program name is parsed, so the folder argument is never
  // read as a GTK option.
  int gtk_argc = 1;
  gtk_init(&gtk_argc, &argv);
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "bench", serve, nullptr, nullptr);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Registering the name "bench" exposes window.webkit.messageHandlers.bench, and its messages
  // arrive on the detailed signal connected here.
  g_signal_connect(content, "script-message-received::bench", G_CALLBACK(on_message), nullptr);
  webkit_user_content_manager_register_script_message_handler(content, "bench");
  if (!folder.empty()) {
    WebKitUserScript* script = webkit_user_script_new(
        kStandInBridge, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", content, nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 760);
  gtk_container_add(GTK_CONTAINER(window), view);
  // Closing the window ends gtk_main, so main returns 0.
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bench://localhost/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
