/*
 * Pairs each configuration document with its reader and its fallback through load_json_document,
 * so every file follows the same rules for missing, blank, unreadable and rejected text.
 */
#include "config/document_loaders.h"

#include "config/document_file.h"

namespace quorvin {

Result<ClientManifest> load_client_manifest(const LauncherPaths& paths) {
  return load_json_document(paths.manifest_path, deserialize_client_manifest,
                            default_client_manifest());
}

Result<ServerConfig> load_server_config(const std::filesystem::path& path) {
  return load_json_document(path, deserialize_server_config, default_server_config());
}

Result<LauncherConfig> load_launcher_config_file(const std::filesystem::path& path) {
  // The fallbacks here are value-initialised records.
  return load_json_document(path, deserialize_launcher_config, LauncherConfig{});
}

Result<ThemeConfig> load_theme_config(const std::filesystem::path& path) {
  return load_json_document(path, deserialize_theme_config, ThemeConfig{});
}

}  // namespace quorvin
