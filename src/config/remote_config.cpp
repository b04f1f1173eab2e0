#include "config/remote_config.h"

#include <string>
#include <system_error>

#include "app/text.h"
#include "config/url_candidates.h"
#include "net/http_client.h"
#include "net/response_text.h"
#include "platform/file_io.h"

namespace quorvin {

namespace {

// The body of a response that is no 4xx or 5xx answer.
std::optional<HttpResponse> fetch_document(HttpClient& client, const std::string& url) {
  auto response = client.get(url);
  if (!response) return std::nullopt;
  if (response->head.status >= 400 && response->head.status <= 599) return std::nullopt;
  return std::move(response).value();
}

void store_cache(const std::filesystem::path& cache_path, const std::string& text) {
  std::error_code ignored;
  std::filesystem::create_directories(cache_path.parent_path(), ignored);
  (void)platform::replace_file_whole(cache_path, text);
}

}  // namespace

std::optional<ClientManifestPatch> fetch_remote_manifest_patch(const ClientManifest& manifest) {
  const auto urls = remote_manifest_urls(manifest);
  if (urls.empty()) return std::nullopt;
  auto client = HttpClient::build({kRemoteConfigTimeout});
  if (!client) return std::nullopt;
  for (const std::string& url : urls) {
    auto response = fetch_document(*client, url);
    if (!response) continue;
    auto patch = deserialize_client_manifest_patch(response->body);
    if (patch) return std::move(patch).value();
  }
  return std::nullopt;
}

std::optional<LauncherConfig> fetch_remote_launcher_config(
    const ClientManifest& manifest, const std::filesystem::path& cache_path) {
  const auto urls = launcher_config_urls(manifest);
  if (urls.empty()) return std::nullopt;
  auto client = HttpClient::build({kRemoteConfigTimeout});
  if (!client) return std::nullopt;
  for (const std::string& url : urls) {
    auto response = fetch_document(*client, url);
    if (!response) continue;
    const std::string text =
        decode_response_text(response->body, response->head.header("Content-Type"));
    auto document = deserialize_launcher_config(trim(text));
    if (!document) continue;
    store_cache(cache_path, text);
    return std::move(document).value();
  }
  return std::nullopt;
}

}  // namespace quorvin
