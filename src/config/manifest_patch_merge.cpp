/*
 * Holds the field-by-field merge rules for the client manifest, and its text rule is also used for
 * the server and link sections. A present text is trimmed and ignored when blank. A present list
 * is cleaned and replaces the old list outright. The one flag is copied when present.
 */
#include "config/manifest_patch_merge.h"

#include "base/text.h"

namespace quorvin {

namespace {

// A present list always replaces the old one, even when it is empty or holds only blanks. A patch
// can therefore clear a list with [], although it cannot clear a text.
void replace_list_if_present(std::vector<std::string>& target,
                             const std::optional<std::vector<std::string>>& value) {
  if (value) target = clean_string_list(*value);
}

}  // namespace

void assign_trimmed_if_present(std::string& target, const std::optional<std::string>& value) {
  if (!value) return;
  // Example: "  host " becomes "host", while "   " leaves the target unchanged, so a blank value
  // can never empty a field.
  const std::string_view trimmed = trim(*value);
  if (!trimmed.empty()) target = std::string(trimmed);
}

// The reserve is sized to the input, but the result can be shorter. Example: {" a", "", "a "}
// gives {"a", "a"}; repeats are kept.
std::vector<std::string> clean_string_list(const std::vector<std::string>& entries) {
  std::vector<std::string> cleaned;
  cleaned.reserve(entries.size());
  for (const std::string& entry : entries) {
    const std::string_view trimmed = trim(entry);
    if (!trimmed.empty()) cleaned.emplace_back(trimmed);
  }
  return cleaned;
}

// Each manifest field is written by one line only, so the order of these calls does not change the
// result.
void apply_manifest_patch(ClientManifest& manifest, const ClientManifestPatch& patch) {
  assign_trimmed_if_present(manifest.launcher_config_url, patch.launcher_config_url);
  replace_list_if_present(manifest.launcher_config_urls, patch.launcher_config_urls);
  assign_trimmed_if_present(manifest.remote_manifest_url, patch.remote_manifest_url);
  replace_list_if_present(manifest.remote_manifest_urls, patch.remote_manifest_urls);
  assign_trimmed_if_present(manifest.client_download_page, patch.client_download_page);
  assign_trimmed_if_present(manifest.client_download_url, patch.client_download_url);
  replace_list_if_present(manifest.client_download_urls, patch.client_download_urls);
  assign_trimmed_if_present(manifest.client_archive_name, patch.client_archive_name);
  assign_trimmed_if_present(manifest.client_name, patch.client_name);
  assign_trimmed_if_present(manifest.recommended_install_path, patch.recommended_install_path);
  replace_list_if_present(manifest.required_files, patch.required_files);
  replace_list_if_present(manifest.alternate_game_dlls, patch.alternate_game_dlls);
  assign_trimmed_if_present(manifest.vc_redist_url, patch.vc_redist_url);
  assign_trimmed_if_present(manifest.vc_redist_note, patch.vc_redist_note);
  assign_trimmed_if_present(manifest.status_url, patch.status_url);
  assign_trimmed_if_present(manifest.rules_url, patch.rules_url);
  assign_trimmed_if_present(manifest.connect_guide_url, patch.connect_guide_url);
  assign_trimmed_if_present(manifest.discord_url, patch.discord_url);
  assign_trimmed_if_present(manifest.updates_url, patch.updates_url);
  assign_trimmed_if_present(manifest.client_package_version, patch.client_package_version);
  assign_trimmed_if_present(manifest.launcher_package_version, patch.launcher_package_version);
  // The flag is copied as given, false included, so a patch can switch multipart off.
  if (patch.client_download_multipart) {
    manifest.client_download_multipart = *patch.client_download_multipart;
  }
}

}  // namespace quorvin
