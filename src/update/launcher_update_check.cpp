/*
 * Runs one launcher update check. It copies the settings to learn the client folder, loads the
 * launcher configuration, and fetches and decodes the update feed when the updater is enabled with
 * a feed URL. The feed, or the updater configuration alone, becomes a LauncherUpdateStatus. The
 * check command replies with that status, and install_launcher_update acts on it.
 */
#include "update/launcher_update_check.h"

#include "base/text.h"
#include "config/launcher_config_loader.h"
#include "net/http_client.h"
#include "net/http_status.h"
#include "settings/launcher_settings.h"

namespace quorvin {

namespace {

Result<LauncherUpdateFeed> fetch_update_feed(std::string_view feed_url) {
  // A client built for this one request, limited by kUpdateFeedTimeout.
  Result<HttpClient> client = HttpClient::build({kUpdateFeedTimeout});
  if (!client.ok()) return std::move(client).error();
  Result<HttpResponse> response = client->get(feed_url);
  if (!response.ok()) return std::move(response).error();
  if (Status accepted = error_for_status(response->head); !accepted.ok()) {
    return std::move(accepted).error();
  }
  Result<LauncherUpdateFeed> feed = deserialize_launcher_update_feed(response->body);
  // The decoder's own error text is replaced by one fixed Http message.
  if (!feed.ok()) return LauncherError::http("error decoding response body");
  return feed;
}

}  // namespace

Result<LauncherUpdateStatus> fetch_launcher_update_status(const AppState& ctx) {
  // The lock lives only inside the lambda, so it is released once the copy is made, before the
  // config load and the network wait.
  const LauncherSettings settings = [&] {
    auto locked = ctx.settings->lock();
    return clone_launcher_settings(*locked);
  }();

  Result<LoadedConfig> config = load_launcher_config(ctx.paths, settings.client_folder);
  if (!config.ok()) return std::move(config).error();
  const UpdaterConfig& updater = config->updater;

  const std::string_view feed_url = trim(updater.feed_url);
  // A disabled updater or a blank feed URL makes no request and is not an error.
  if (!updater.enabled || feed_url.empty()) return disabled_launcher_update_status(updater);

  Result<LauncherUpdateFeed> feed = fetch_update_feed(feed_url);
  if (!feed.ok()) return std::move(feed).error();
  return launcher_update_status_from_feed(updater, *feed);
}

Result<LauncherUpdateStatus> check_launcher_update(const AppState& ctx) {
  return fetch_launcher_update_status(ctx);
}

std::string check_launcher_update_reply_json(const LauncherUpdateStatus& status) {
  return json::to_json(status);
}

}  // namespace quorvin
