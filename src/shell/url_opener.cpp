/*
 * Starts GIO's launch of the default handler for a URI without waiting for it. The caller's
 * callback is moved to the heap and passed through as user data, and the completion handler takes
 * it back, reports the outcome and frees it.
 */
#include "shell/url_opener.h"

#include <gio/gio.h>

#include <memory>

namespace quorvin::shell {

void open_url_with_system(const std::string& url,
                          std::function<void(std::optional<std::string> error)> done) {
  using Done = std::function<void(std::optional<std::string>)>;
  g_app_info_launch_default_for_uri_async(
      url.c_str(), nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        // Taking ownership here frees the callback allocated below when this handler returns, on
        // both branches.
        std::unique_ptr<Done> callback(static_cast<Done*>(data));
        GError* error = nullptr;
        if (g_app_info_launch_default_for_uri_finish(result, &error)) {
          (*callback)(std::nullopt);
        } else {
          std::string text = error ? error->message : "cannot open the URL";
          g_clear_error(&error);
          (*callback)(std::move(text));
        }
      },
      new Done(std::move(done)));
}

}  // namespace quorvin::shell
