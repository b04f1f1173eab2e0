#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/result.h"
#include "json/record.h"

namespace quorvin {

// The fields of a ClientManifest that a later source changes: each present or absent (a JSON
// null and a missing key both mean absent). Same keys and order as ClientManifest.
struct ClientManifestPatch {
  std::optional<std::string> launcher_config_url;
  std::optional<std::vector<std::string>> launcher_config_urls;
  std::optional<std::string> remote_manifest_url;
  std::optional<std::vector<std::string>> remote_manifest_urls;
  std::optional<std::string> client_download_page;
  std::optional<std::string> client_download_url;
  std::optional<std::vector<std::string>> client_download_urls;
  std::optional<std::string> client_archive_name;
  std::optional<std::string> client_name;
  std::optional<std::string> recommended_install_path;
  std::optional<std::vector<std::string>> required_files;
  std::optional<std::vector<std::string>> alternate_game_dlls;
  std::optional<std::string> vc_redist_url;
  std::optional<std::string> vc_redist_note;
  std::optional<std::string> status_url;
  std::optional<std::string> rules_url;
  std::optional<std::string> connect_guide_url;
  std::optional<std::string> discord_url;
  std::optional<std::string> updates_url;
  std::optional<std::string> client_package_version;
  std::optional<std::string> launcher_package_version;
  std::optional<bool> client_download_multipart;

  bool operator==(const ClientManifestPatch&) const = default;
};

const json::RecordSpec<ClientManifestPatch>& record_spec(std::type_identity<ClientManifestPatch>);

// Reads a whole patch document from the raw bytes of a response body: nothing is skipped before
// the value (a byte-order mark fails), and used strings must be valid UTF-8.
Result<ClientManifestPatch> deserialize_client_manifest_patch(std::string_view body);

}  // namespace quorvin
