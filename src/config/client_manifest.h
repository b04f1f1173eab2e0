#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/result.h"
#include "json/record.h"

namespace quorvin {

// The client package description (client-manifest.json). The initialisers are the values of
// keys a present document leaves out; default_client_manifest() is the built-in document.
struct ClientManifest {
  std::string launcher_config_url;                 // launcherConfigUrl
  std::vector<std::string> launcher_config_urls;   // launcherConfigUrls
  std::string remote_manifest_url;                 // remoteManifestUrl
  std::vector<std::string> remote_manifest_urls;   // remoteManifestUrls
  std::string client_download_page;                // clientDownloadPage
  std::string client_download_url;                 // clientDownloadUrl
  std::vector<std::string> client_download_urls;   // clientDownloadUrls
  std::string client_archive_name = "quorvin-client.zip";                // clientArchiveName
  std::string client_name = "Quorvin DAoC Client";                       // clientName
  std::string recommended_install_path = "%LOCALAPPDATA%\\Quorvin\\Client";  // recommendedInstallPath
  std::vector<std::string> required_files = {"connect.exe", "game1127.dll"};  // requiredFiles
  std::vector<std::string> alternate_game_dlls = {"game1165.dll", "game.dll"};  // alternateGameDlls
  std::string vc_redist_url = default_vc_redist_url();  // vcRedistUrl
  std::string vc_redist_note;                      // vcRedistNote
  std::string status_url;                          // statusUrl
  std::string rules_url;                           // rulesUrl
  std::string connect_guide_url;                   // connectGuideUrl
  std::string discord_url;                         // discordUrl
  std::string updates_url;                         // updatesUrl
  std::string client_package_version = "1.0.0";  // clientPackageVersion
  std::string launcher_package_version = "0.1.4";  // launcherPackageVersion
  bool client_download_multipart = false;          // clientDownloadMultipart

  // The Visual C++ x86 runtime installer address of this build.
  static std::string default_vc_redist_url();

  bool operator==(const ClientManifest&) const = default;
};

const json::RecordSpec<ClientManifest>& record_spec(std::type_identity<ClientManifest>);

// The built-in document: the absent-key values, with rulesUrl set to the site's rules page.
ClientManifest default_client_manifest();

// Field number 0 to 21 of a key (exact comparison), or nullopt for any other text.
std::optional<std::size_t> client_manifest_field_index(std::string_view key);

// Reads a manifest document (already stripped of byte-order marks and trimmed). Errors are Json
// with the reader's text and place.
Result<ClientManifest> deserialize_client_manifest(std::string_view text);

// Appends the compact JSON object (22 camelCase keys in declaration order).
void serialize_client_manifest(const ClientManifest& manifest, std::string& out);

}  // namespace quorvin
