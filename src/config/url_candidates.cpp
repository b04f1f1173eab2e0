/*
 * Builds ordered address lists without repeats from the manifest's single-address field and its
 * list field. These lists feed the remote fetches and the client download.
 */
#include "config/url_candidates.h"

#include <algorithm>

#include "base/text.h"

namespace quorvin {

std::vector<std::string> candidate_urls(std::string_view single,
                                        const std::vector<std::string>& list) {
  std::vector<std::string> result;
  const auto add = [&result](std::string_view entry) {
    entry = trim(entry);
    if (entry.empty()) return;
    const bool taken = std::any_of(result.begin(), result.end(), [entry](const std::string& t) {
      return equals_ignore_ascii_case(t, entry);
    });
    if (!taken) result.emplace_back(entry);
  };
  // The single field is added first, so it is tried first.
  add(single);
  for (const std::string& entry : list) add(entry);
  return result;
}

std::vector<std::string> remote_manifest_urls(const ClientManifest& manifest) {
  return candidate_urls(manifest.remote_manifest_url, manifest.remote_manifest_urls);
}

std::vector<std::string> launcher_config_urls(const ClientManifest& manifest) {
  return candidate_urls(manifest.launcher_config_url, manifest.launcher_config_urls);
}

std::vector<std::string> client_download_urls(const ClientManifest& manifest) {
  return candidate_urls(manifest.client_download_url, manifest.client_download_urls);
}

}  // namespace quorvin
