#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/result.h"
#include "config/client_manifest_patch.h"
#include "config/server_config.h"
#include "config/theme_config.h"
#include "json/record.h"

namespace quorvin {

// The `links` section: site links written over the manifest's fields of the same name.
struct LinkConfig {
  std::optional<std::string> discord_url;           // discordUrl
  std::optional<std::string> rules_url;             // rulesUrl
  std::optional<std::string> client_download_page;  // clientDownloadPage
  std::optional<std::string> status_url;            // statusUrl
  std::optional<std::string> updates_url;           // updatesUrl

  bool operator==(const LinkConfig&) const = default;
};

struct NewsItem {
  std::string category;
  std::string title;
  std::string body;
  std::string image;
  std::string url;

  bool operator==(const NewsItem&) const = default;
};

// The `updater` section.
struct UpdaterConfig {
  bool enabled = false;       // enabled
  std::string feed_url;       // feedUrl
  std::string download_url;   // downloadUrl
  std::string notes;          // notes

  bool operator==(const UpdaterConfig&) const = default;
};

// A launcher configuration document (local, remote or cached). A section that is not given is
// empty; `news` is a plain list.
struct LauncherConfig {
  std::optional<ServerConfigPatch> server;
  std::optional<ClientManifestPatch> manifest;
  std::optional<LinkConfig> links;
  std::vector<NewsItem> news;
  std::optional<ThemeConfig> theme;
  std::optional<UpdaterConfig> updater;

  bool operator==(const LauncherConfig&) const = default;
};

const json::RecordSpec<LinkConfig>& record_spec(std::type_identity<LinkConfig>);
const json::RecordSpec<NewsItem>& record_spec(std::type_identity<NewsItem>);
const json::RecordSpec<UpdaterConfig>& record_spec(std::type_identity<UpdaterConfig>);
const json::RecordSpec<LauncherConfig>& record_spec(std::type_identity<LauncherConfig>);

// Reads a launcher configuration document; errors are Json with the reader's text and place.
Result<LauncherConfig> deserialize_launcher_config(std::string_view text);

// The three built-in news items.
std::vector<NewsItem> default_news();

// Compact objects in declaration order.
void serialize_news_item(json::Writer& writer, const NewsItem& item);
void serialize_updater_config(json::Writer& writer, const UpdaterConfig& updater);

}  // namespace quorvin
