/*
 * Fetches remote configuration over HTTP from the manifest's candidate addresses through
 * first_readable, which walks the addresses and stops at the first usable body. The manifest patch
 * is read from the raw body bytes. The launcher configuration is first decoded by its Content-Type
 * and, once read, written to the cache file. No failure here leaves this file as an error; it
 * gives nothing instead.
 */
#include "config/remote_config.h"

#include <string>
#include <vector>
#include <system_error>

#include "base/text.h"
#include "config/url_candidates.h"
#include "net/http_client.h"
#include "net/response_text.h"
#include "platform/file_io.h"

namespace quorvin {

namespace {

// Tries `urls` in order with one client of the remote time limit; the first response that is
// no 4xx or 5xx answer and that `read` accepts ends the step. Any failure moves on silently.
template <class T, class Read>
std::optional<T> first_readable(const std::vector<std::string>& urls, Read&& read) {
  // Returning here avoids building a client when there is no address to try.
  if (urls.empty()) return std::nullopt;
  auto client = HttpClient::build({kRemoteConfigTimeout});
  // If the client cannot be built, every address is skipped, the same as when all of them fail.
  if (!client) return std::nullopt;
  for (const std::string& url : urls) {
    auto response = client->get(url);
    if (!response) continue;
    // Only statuses 400 through 599 are skipped. Any other status, for instance 204 or 304, still
    // has its body offered to read.
    if (response->head.status >= 400 && response->head.status <= 599) continue;
    if (std::optional<T> document = read(*response)) return document;
  }
  return std::nullopt;
}

void store_cache(const std::filesystem::path& cache_path, const std::string& text) {
  // A failure to create the folder is ignored. The write below then fails, its result is dropped
  // too, and the fetched document is still returned.
  std::error_code ignored;
  std::filesystem::create_directories(cache_path.parent_path(), ignored);
  (void)platform::replace_file_whole(cache_path, text);
}

}  // namespace

std::optional<ClientManifestPatch> fetch_remote_manifest_patch(const ClientManifest& manifest) {
  return first_readable<ClientManifestPatch>(
      remote_manifest_urls(manifest),
      [](const HttpResponse& response) -> std::optional<ClientManifestPatch> {
        auto patch = deserialize_client_manifest_patch(response.body);
        if (!patch) return std::nullopt;
        return std::move(patch).value();
      });
}

std::optional<LauncherConfig> fetch_remote_launcher_config(
    const ClientManifest& manifest, const std::filesystem::path& cache_path) {
  return first_readable<LauncherConfig>(
      launcher_config_urls(manifest),
      [&cache_path](const HttpResponse& response) -> std::optional<LauncherConfig> {
        const std::string text =
            decode_response_text(response.body, response.head.header("Content-Type"));
        // The trimmed text is read, but the untrimmed decoded text is cached. The cache is written
        // only after the document was read, so a body that cannot be read never overwrites the
        // cache.
        auto document = deserialize_launcher_config(trim(text));
        if (!document) return std::nullopt;
        store_cache(cache_path, text);
        return std::move(document).value();
      });
}

}  // namespace quorvin
