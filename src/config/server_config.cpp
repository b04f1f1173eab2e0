/*
 * Maps the server record and its patch to JSON through the same six keys, and picks the server the
 * game connects to from the launcher settings. The record_spec tables drive both reading and
 * writing. effective_server_config starts from the merged base record, and game_host_argument
 * turns a host into the game's host argument.
 */
#include "config/server_config.h"

#include "base/text.h"
#include "settings/settings_normalizers.h"

namespace quorvin {

const json::RecordSpec<ServerConfig>& record_spec(std::type_identity<ServerConfig>) {
  // The order of keys here is the order in which serialize_server_config writes them.
  static constexpr json::Field<ServerConfig> kFields[] = {
      json::field<&ServerConfig::name>("name"),
      json::field<&ServerConfig::description>("description"),
      json::field<&ServerConfig::host>("host"),
      json::field<&ServerConfig::tcp_port>("tcpPort"),
      json::field<&ServerConfig::udp_port>("udpPort"),
      json::field<&ServerConfig::client_version>("clientVersion"),
  };
  static constexpr json::RecordSpec<ServerConfig> kSpec{"ServerConfig", kFields};
  return kSpec;
}

// The keys match ServerConfig, so the text of a server document also fits the server section of a
// launcher configuration.
const json::RecordSpec<ServerConfigPatch>& record_spec(std::type_identity<ServerConfigPatch>) {
  static constexpr json::Field<ServerConfigPatch> kFields[] = {
      json::field<&ServerConfigPatch::name>("name"),
      json::field<&ServerConfigPatch::description>("description"),
      json::field<&ServerConfigPatch::host>("host"),
      json::field<&ServerConfigPatch::tcp_port>("tcpPort"),
      json::field<&ServerConfigPatch::udp_port>("udpPort"),
      json::field<&ServerConfigPatch::client_version>("clientVersion"),
  };
  static constexpr json::RecordSpec<ServerConfigPatch> kSpec{"ServerConfigPatch", kFields};
  return kSpec;
}

// Built from the member initialisers: name "Quorvin", ports 10300 and 10400, client version
// "1.65", and an empty description and host.
ServerConfig default_server_config() { return ServerConfig{}; }

Result<ServerConfig> deserialize_server_config(std::string_view text) {
  return json::read_document<ServerConfig>(text);
}

Result<ServerConfigPatch> deserialize_server_config_patch(std::string_view text) {
  return json::read_document<ServerConfigPatch>(text);
}

void serialize_server_config(json::Writer& writer, const ServerConfig& server) {
  json::write_to(writer, server);
}

json::Value server_config_to_value(const ServerConfig& server) { return json::to_value(server); }

ServerConfig effective_server_config(const ServerConfig& base, const LauncherSettings& settings) {
  // Any kind other than "live" or "custom" takes the local branch below.
  const std::string kind = normalize_shard_kind(settings.selected_shard);
  ServerConfig target = base;
  // Live returns the base unchanged, and the port settings are not applied.
  if (kind == "live") return target;
  if (kind == "custom") {
    target.name = "Custom";
    std::string_view host = trim(settings.shard_host);
    // A blank custom host keeps the base host, while the name still becomes "Custom".
    if (!host.empty()) target.host = std::string(host);
  } else {
    target.name = "Local / LAN";
    target.host = "127.0.0.1";
  }
  // A settings port of 0 keeps the base port. Example: with a base of 10300, a setting of 0 keeps
  // 10300 and a setting of 11000 gives 11000.
  if (settings.shard_tcp_port != 0) target.tcp_port = settings.shard_tcp_port;
  if (settings.shard_udp_port != 0) target.udp_port = settings.shard_udp_port;
  return target;
}

std::string game_host_argument(std::string_view host) {
  std::string_view t = trim(host);
  if (t.empty() || t == "0.0.0.0") return "127.0.0.1";
  return std::string(t);
}

}  // namespace quorvin
