#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/client_manifest.h"

namespace quorvin {

// The ordered candidate addresses of a single-address field and its list field: the trimmed
// single field first when not blank, then each trimmed list entry that is not blank and not
// equal (ignoring ASCII case) to one already taken. The entry taken first keeps its spelling.
std::vector<std::string> candidate_urls(std::string_view single,
                                        const std::vector<std::string>& list);

// remoteManifestUrl + remoteManifestUrls.
std::vector<std::string> remote_manifest_urls(const ClientManifest& manifest);
// launcherConfigUrl + launcherConfigUrls.
std::vector<std::string> launcher_config_urls(const ClientManifest& manifest);
// clientDownloadUrl + clientDownloadUrls.
std::vector<std::string> client_download_urls(const ClientManifest& manifest);

}  // namespace quorvin
