/*
 * Gives ClientManifestPatch the same key table as ClientManifest, but with every member optional.
 * A later source can therefore name only the fields it changes. The patch is read with the same
 * record reader as the manifest, so a key's meaning is identical in both documents; only presence
 * differs.
 */
#include "config/client_manifest_patch.h"

namespace quorvin {

const json::RecordSpec<ClientManifestPatch>& record_spec(std::type_identity<ClientManifestPatch>) {
  // The 22 keys mirror ClientManifest's table entry for entry. A key added or moved in one list
  // and not the other makes the field numbers of the two specs disagree.
  static constexpr json::Field<ClientManifestPatch> kFields[] = {
      json::field<&ClientManifestPatch::launcher_config_url>("launcherConfigUrl"),
      json::field<&ClientManifestPatch::launcher_config_urls>("launcherConfigUrls"),
      json::field<&ClientManifestPatch::remote_manifest_url>("remoteManifestUrl"),
      json::field<&ClientManifestPatch::remote_manifest_urls>("remoteManifestUrls"),
      json::field<&ClientManifestPatch::client_download_page>("clientDownloadPage"),
      json::field<&ClientManifestPatch::client_download_url>("clientDownloadUrl"),
      json::field<&ClientManifestPatch::client_download_urls>("clientDownloadUrls"),
      json::field<&ClientManifestPatch::client_archive_name>("clientArchiveName"),
      json::field<&ClientManifestPatch::client_name>("clientName"),
      json::field<&ClientManifestPatch::recommended_install_path>("recommendedInstallPath"),
      json::field<&ClientManifestPatch::required_files>("requiredFiles"),
      json::field<&ClientManifestPatch::alternate_game_dlls>("alternateGameDlls"),
      json::field<&ClientManifestPatch::vc_redist_url>("vcRedistUrl"),
      json::field<&ClientManifestPatch::vc_redist_note>("vcRedistNote"),
      json::field<&ClientManifestPatch::status_url>("statusUrl"),
      json::field<&ClientManifestPatch::rules_url>("rulesUrl"),
      json::field<&ClientManifestPatch::connect_guide_url>("connectGuideUrl"),
      json::field<&ClientManifestPatch::discord_url>("discordUrl"),
      json::field<&ClientManifestPatch::updates_url>("updatesUrl"),
      json::field<&ClientManifestPatch::client_package_version>("clientPackageVersion"),
      json::field<&ClientManifestPatch::launcher_package_version>("launcherPackageVersion"),
      json::field<&ClientManifestPatch::client_download_multipart>("clientDownloadMultipart"),
  };
  static constexpr json::RecordSpec<ClientManifestPatch> kSpec{"ClientManifestPatch", kFields};
  return kSpec;
}

Result<ClientManifestPatch> deserialize_client_manifest_patch(std::string_view body) {
  // deserialize_client_manifest gets file text already stripped of byte-order marks and trimmed.
  // This reader gets the body as received, so a leading mark or surrounding junk is a Json error.
  return json::read_document<ClientManifestPatch>(body);
}

}  // namespace quorvin
