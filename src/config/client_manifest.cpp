/*
 * Binds ClientManifest to its JSON form. One static table maps each member to its camelCase key,
 * and reading, writing and key lookup all go through that single spec, so names and order live in
 * one place. The built-in manifest is the absent-key values plus the site's rules page.
 */
#include "config/client_manifest.h"

#include "build_config.h"

namespace quorvin {

// The vc_redist_url initialiser calls this, so a default-constructed manifest and a document
// without vcRedistUrl both get this build's address.
std::string ClientManifest::default_vc_redist_url() { return build_config::kVcRedistUrl; }

const json::RecordSpec<ClientManifest>& record_spec(std::type_identity<ClientManifest>) {
  // Table order is the written key order and gives the field numbers 0 to 21.
  // ClientManifestPatch's table repeats these keys in the same order, so both must change
  // together.
  static constexpr json::Field<ClientManifest> kFields[] = {
      json::field<&ClientManifest::launcher_config_url>("launcherConfigUrl"),
      json::field<&ClientManifest::launcher_config_urls>("launcherConfigUrls"),
      json::field<&ClientManifest::remote_manifest_url>("remoteManifestUrl"),
      json::field<&ClientManifest::remote_manifest_urls>("remoteManifestUrls"),
      json::field<&ClientManifest::client_download_page>("clientDownloadPage"),
      json::field<&ClientManifest::client_download_url>("clientDownloadUrl"),
      json::field<&ClientManifest::client_download_urls>("clientDownloadUrls"),
      json::field<&ClientManifest::client_archive_name>("clientArchiveName"),
      json::field<&ClientManifest::client_name>("clientName"),
      json::field<&ClientManifest::recommended_install_path>("recommendedInstallPath"),
      json::field<&ClientManifest::required_files>("requiredFiles"),
      json::field<&ClientManifest::alternate_game_dlls>("alternateGameDlls"),
      json::field<&ClientManifest::vc_redist_url>("vcRedistUrl"),
      json::field<&ClientManifest::vc_redist_note>("vcRedistNote"),
      json::field<&ClientManifest::status_url>("statusUrl"),
      json::field<&ClientManifest::rules_url>("rulesUrl"),
      json::field<&ClientManifest::connect_guide_url>("connectGuideUrl"),
      json::field<&ClientManifest::discord_url>("discordUrl"),
      json::field<&ClientManifest::updates_url>("updatesUrl"),
      json::field<&ClientManifest::client_package_version>("clientPackageVersion"),
      json::field<&ClientManifest::launcher_package_version>("launcherPackageVersion"),
      json::field<&ClientManifest::client_download_multipart>("clientDownloadMultipart"),
  };
  // Both are function-local statics, so every call returns the same spec object.
  static constexpr json::RecordSpec<ClientManifest> kSpec{"ClientManifest", kFields};
  return kSpec;
}

ClientManifest default_client_manifest() {
  ClientManifest manifest;
  // This is the only member that differs from a default-constructed manifest.
  manifest.rules_url = std::string(build_config::kSiteUrl) + "/rules.html";
  return manifest;
}

std::optional<std::size_t> client_manifest_field_index(std::string_view key) {
  return json::field_index(record_spec(std::type_identity<ClientManifest>{}), key);
}

Result<ClientManifest> deserialize_client_manifest(std::string_view text) {
  return json::read_document<ClientManifest>(text);
}

void serialize_client_manifest(const ClientManifest& manifest, std::string& out) {
  json::Writer writer(out);
  json::write_to(writer, manifest);
}

}  // namespace quorvin
