/*
 * Merges one launcher configuration document into a LoadedConfig. Each section is applied only
 * when it is present. Within the server and link sections, only non-blank texts and non-zero ports
 * overwrite, so a document can change single fields without erasing the rest.
 */
#include "config/launcher_config_merge.h"

#include "base/text.h"
#include "config/manifest_patch_merge.h"

namespace quorvin {

namespace {

void merge_server(ServerConfig& server, const ServerConfigPatch& patch) {
  assign_trimmed_if_present(server.name, patch.name);
  assign_trimmed_if_present(server.description, patch.description);
  assign_trimmed_if_present(server.host, patch.host);
  // A port of 0 counts as not given, so a patch cannot set a port to 0.
  if (patch.tcp_port && *patch.tcp_port != 0) server.tcp_port = *patch.tcp_port;
  if (patch.udp_port && *patch.udp_port != 0) server.udp_port = *patch.udp_port;
  assign_trimmed_if_present(server.client_version, patch.client_version);
}

// Links are written into the manifest. Because merge_launcher_config applies them after the
// manifest patch, a link wins over the same field in the same document's manifest section.
void merge_links(ClientManifest& manifest, const LinkConfig& links) {
  assign_trimmed_if_present(manifest.discord_url, links.discord_url);
  assign_trimmed_if_present(manifest.rules_url, links.rules_url);
  assign_trimmed_if_present(manifest.client_download_page, links.client_download_page);
  assign_trimmed_if_present(manifest.status_url, links.status_url);
  assign_trimmed_if_present(manifest.updates_url, links.updates_url);
}

// Only the blank test trims; the stored text keeps its spaces. Example: "  #fff " is stored as
// written, while "   " changes nothing.
void take_if_not_blank(std::string& target, const std::string& incoming) {
  if (!trim(incoming).empty()) target = incoming;
}

}  // namespace

void merge_launcher_config(const LauncherConfig& document, LoadedConfig& loaded) {
  if (document.server) merge_server(loaded.server, *document.server);
  if (document.manifest) apply_manifest_patch(loaded.manifest, *document.manifest);
  if (document.links) merge_links(loaded.manifest, *document.links);
  // An empty list keeps the earlier news, so a document cannot clear the news.
  if (!document.news.empty()) loaded.news = document.news;
  if (document.theme) merge_theme(loaded.theme, *document.theme);
  // The updater is copied whole rather than field by field, so nothing of the earlier updater is
  // kept.
  if (document.updater) loaded.updater = *document.updater;
}

void merge_theme(ThemeConfig& target, const ThemeConfig& incoming) {
  take_if_not_blank(target.background_image, incoming.background_image);
  take_if_not_blank(target.feature_image, incoming.feature_image);
  take_if_not_blank(target.news_image, incoming.news_image);
  take_if_not_blank(target.logo, incoming.logo);
  take_if_not_blank(target.colors.gold, incoming.colors.gold);
  take_if_not_blank(target.colors.gold_bright, incoming.colors.gold_bright);
  take_if_not_blank(target.colors.red, incoming.colors.red);
  take_if_not_blank(target.colors.red_hot, incoming.colors.red_hot);
  take_if_not_blank(target.colors.ink, incoming.colors.ink);
  take_if_not_blank(target.colors.text, incoming.colors.text);
  take_if_not_blank(target.colors.muted, incoming.colors.muted);
}

}  // namespace quorvin
