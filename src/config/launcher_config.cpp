/*
 * Describes the JSON shape of the launcher configuration. One static field table per record ties
 * each member to its camelCase key: link addresses, news items, the updater section, and the
 * top-level document with its six sections. Reading a whole document and writing single news items
 * or updater sections all go through these tables. default_news supplies built-in items that point
 * at the site.
 */
#include "config/launcher_config.h"

#include "build_config.h"

namespace quorvin {

const json::RecordSpec<LinkConfig>& record_spec(std::type_identity<LinkConfig>) {
  // Each entry pairs a member pointer with its JSON key. Renaming a key changes what documents
  // must contain, for reading and writing alike.
  static constexpr json::Field<LinkConfig> kFields[] = {
      json::field<&LinkConfig::discord_url>("discordUrl"),
      json::field<&LinkConfig::rules_url>("rulesUrl"),
      json::field<&LinkConfig::client_download_page>("clientDownloadPage"),
      json::field<&LinkConfig::status_url>("statusUrl"),
      json::field<&LinkConfig::updates_url>("updatesUrl"),
  };
  static constexpr json::RecordSpec<LinkConfig> kSpec{"LinkConfig", kFields};
  return kSpec;
}

const json::RecordSpec<NewsItem>& record_spec(std::type_identity<NewsItem>) {
  static constexpr json::Field<NewsItem> kFields[] = {
      json::field<&NewsItem::category>("category"),
      json::field<&NewsItem::title>("title"),
      json::field<&NewsItem::body>("body"),
      json::field<&NewsItem::image>("image"),
      json::field<&NewsItem::url>("url"),
  };
  static constexpr json::RecordSpec<NewsItem> kSpec{"NewsItem", kFields};
  return kSpec;
}

const json::RecordSpec<UpdaterConfig>& record_spec(std::type_identity<UpdaterConfig>) {
  static constexpr json::Field<UpdaterConfig> kFields[] = {
      json::field<&UpdaterConfig::enabled>("enabled"),
      json::field<&UpdaterConfig::feed_url>("feedUrl"),
      json::field<&UpdaterConfig::download_url>("downloadUrl"),
      json::field<&UpdaterConfig::notes>("notes"),
  };
  static constexpr json::RecordSpec<UpdaterConfig> kSpec{"UpdaterConfig", kFields};
  return kSpec;
}

const json::RecordSpec<LauncherConfig>& record_spec(std::type_identity<LauncherConfig>) {
  // The top-level keys a launcher configuration document may carry, in this table's order.
  static constexpr json::Field<LauncherConfig> kFields[] = {
      json::field<&LauncherConfig::server>("server"),
      json::field<&LauncherConfig::manifest>("manifest"),
      json::field<&LauncherConfig::links>("links"),
      json::field<&LauncherConfig::news>("news"),
      json::field<&LauncherConfig::theme>("theme"),
      json::field<&LauncherConfig::updater>("updater"),
  };
  static constexpr json::RecordSpec<LauncherConfig> kSpec{"LauncherConfig", kFields};
  return kSpec;
}

Result<LauncherConfig> deserialize_launcher_config(std::string_view text) {
  // Through load_launcher_config_file this gets text already stripped of byte-order marks and
  // trimmed.
  return json::read_document<LauncherConfig>(text);
}

std::vector<NewsItem> default_news() {
  // Each item's last string is a page on the build's site address, and the empty string sits in
  // the slot for the image key. With a site address S, the first item's link is S + "/news.html".
  const std::string site = build_config::kSiteUrl;
  return {
      {"Open Beta", "Quorvin PvP Shard Returns",
       "Prepare your client, rally your guild, and enter a world where every alliance is "
       "temporary.",
       "", site + "/news.html"},
      {"Launcher", "Launcher News And Settings Are Live",
       "Client setup, server targets, update checks, and launcher news now come from the hosted "
       "Quorvin site.",
       "", site + "/changelog.html"},
      {"Rules", "Read The Quorvin Rules Before You Play",
       "Quorvin is open PvP, guild-driven, and cross-realm. Review the shard rules before "
       "entering.",
       "", site + "/rules.html"},
  };
}

// These write one record into a writer the caller owns, so the record can sit inside a larger
// object or array that the caller is building.
void serialize_news_item(json::Writer& writer, const NewsItem& item) { json::write_to(writer, item); }

void serialize_updater_config(json::Writer& writer, const UpdaterConfig& updater) {
  // Goes through UpdaterConfig's table, so the updater keys come out exactly as that spec names
  // them.
  json::write_to(writer, updater);
}

}  // namespace quorvin
