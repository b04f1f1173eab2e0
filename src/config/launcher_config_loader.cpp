/*
 * Builds the configuration of one command by laying documents over one another in a fixed order,
 * so a later source overrides an earlier one field by field. Each local launcher configuration
 * step goes through merge_config_file, which skips an absent or empty file but stops the whole
 * load when a present file cannot be read. The remote steps depend on the manifest as patched so
 * far, and a failed remote step adds nothing and no label. The labels gathered along the way
 * become config_source, joined by join_labels.
 */
#include "config/launcher_config_loader.h"

#include <string>
#include <vector>

#include "base/utf8.h"
#include "config/document_file.h"
#include "config/document_loaders.h"
#include "config/env_placeholders.h"
#include "config/launcher_config_merge.h"
#include "config/manifest_patch_merge.h"
#include "config/remote_config.h"
#include "config/theme_images.h"
#include "platform/path_text.h"

namespace quorvin {

namespace {

// Lossy, so a path with characters that cannot be shown still yields a label instead of failing.
std::string path_text(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

// Example: {"a", "b"} gives "a | b", and an empty list gives the empty text.
std::string join_labels(const std::vector<std::string>& labels) {
  std::string joined;
  for (const std::string& label : labels) {
    if (!joined.empty()) joined += " | ";
    joined += label;
  }
  return joined;
}

// Reads and merges an optional launcher configuration file; true when it was merged.
Result<bool> merge_config_file(const std::filesystem::path& path, LoadedConfig& loaded) {
  // False here means there was nothing to merge, and the caller then adds no label.
  if (!is_nonempty_file(path)) return false;
  auto document = load_launcher_config_file(path);
  if (!document) return std::move(document).error();
  merge_launcher_config(*document, loaded);
  return true;
}

}  // namespace

Result<LoadedConfig> load_launcher_config(const LauncherPaths& paths,
                                          std::string_view client_folder) {
  LoadedConfig loaded;
  // The manifest and server come first because every later document is merged over them. News
  // starts from the built-in items, so a document with an empty news list keeps them.
  auto manifest = load_client_manifest(paths);
  if (!manifest) return std::move(manifest).error();
  loaded.manifest = std::move(manifest).value();
  auto server = load_server_config(paths.server_path);
  if (!server) return std::move(server).error();
  loaded.server = std::move(server).value();
  loaded.news = default_news();
  // The first label is always the manifest path.
  std::vector<std::string> labels{"bundled: " + path_text(paths.manifest_path)};

  auto bundled = merge_config_file(paths.launcher_config_path, loaded);
  if (!bundled) return std::move(bundled).error();
  if (*bundled) labels.push_back("bundled launcher-config: " + path_text(paths.launcher_config_path));

  // The remote patch is fetched after the bundled launcher configuration, which may have changed
  // the remote manifest addresses. Its result in turn decides the launcher configuration addresses
  // used in the next step.
  if (auto patch = fetch_remote_manifest_patch(loaded.manifest)) {
    apply_manifest_patch(loaded.manifest, *patch);
    labels.emplace_back("remote client-manifest");
  }

  // The cache is read only when no remote document could be read, so a fresh remote document wins
  // over the cached one. On success, fetch_remote_launcher_config has already rewritten the cache.
  if (auto remote = fetch_remote_launcher_config(loaded.manifest, paths.cache_path)) {
    merge_launcher_config(*remote, loaded);
    labels.emplace_back("remote launcher-config");
  } else {
    auto cached = merge_config_file(paths.cache_path, loaded);
    if (!cached) return std::move(cached).error();
    if (*cached) labels.push_back("cached launcher-config: " + path_text(paths.cache_path));
  }

  // The game folder's launcher configuration is merged after the remote one, so its values
  // override the remote ones.
  const std::filesystem::path game_root = path_from_windows_text(expand_env_placeholders(client_folder));
  const auto game_config_path = game_root / kLauncherConfigFileName;
  auto game_config = merge_config_file(game_config_path, loaded);
  if (!game_config) return std::move(game_config).error();
  if (*game_config) labels.push_back("game root launcher-config: " + path_text(game_config_path));

  if (is_nonempty_file(paths.theme_path)) {
    auto theme = load_theme_config(paths.theme_path);
    if (!theme) return std::move(theme).error();
    merge_theme(loaded.theme, *theme);
    labels.push_back("local theme: " + path_text(paths.theme_path));
  }
  // Images are resolved once, after every theme source has been merged, and also when there is no
  // theme file. A relative name from any source is therefore looked up in theme_dir.
  resolve_theme_images(loaded.theme, paths.theme_dir);

  const auto game_server_path = game_root / kServerFileName;
  if (is_nonempty_file(game_server_path)) {
    auto game_server = load_server_config(game_server_path);
    if (!game_server) return std::move(game_server).error();
    // Unlike the server section of a launcher configuration, this replaces the whole record and
    // drops every value merged earlier, the remote ones included.
    loaded.server = std::move(game_server).value();
    labels.push_back("game root server: " + path_text(game_server_path));
  }

  loaded.config_source = join_labels(labels);
  return loaded;
}

}  // namespace quorvin
