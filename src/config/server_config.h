#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/result.h"
#include "json/record.h"
#include "json/value.h"
#include "settings/launcher_settings.h"

namespace quorvin {

// The shard description (quorvin-server.json). The initialisers are the built-in record.
struct ServerConfig {
  std::string name = "Quorvin";        // name
  std::string description;             // description
  std::string host;                    // host
  std::uint16_t tcp_port = 10300;      // tcpPort
  std::uint16_t udp_port = 10400;      // udpPort
  std::string client_version = "1.65";  // clientVersion

  bool operator==(const ServerConfig&) const = default;
};

// The `server` section of a launcher configuration document: every field optional.
struct ServerConfigPatch {
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::string> host;
  std::optional<std::uint16_t> tcp_port;
  std::optional<std::uint16_t> udp_port;
  std::optional<std::string> client_version;

  bool operator==(const ServerConfigPatch&) const = default;
};

const json::RecordSpec<ServerConfig>& record_spec(std::type_identity<ServerConfig>);
const json::RecordSpec<ServerConfigPatch>& record_spec(std::type_identity<ServerConfigPatch>);

ServerConfig default_server_config();

// Reads a server document; errors are Json with the reader's text and place.
Result<ServerConfig> deserialize_server_config(std::string_view text);
Result<ServerConfigPatch> deserialize_server_config_patch(std::string_view text);

// Writes the compact object: name, description, host, tcpPort, udpPort, clientVersion.
void serialize_server_config(json::Writer& writer, const ServerConfig& server);

// The record as a generic object (its keys print in ascending order).
json::Value server_config_to_value(const ServerConfig& server);

// The server target chosen by the settings' shard kind (live, local or custom).
ServerConfig effective_server_config(const ServerConfig& base, const LauncherSettings& settings);

// The host the game client and the probe use: "127.0.0.1" for a blank host or "0.0.0.0",
// else the trimmed host.
std::string game_host_argument(std::string_view host);

}  // namespace quorvin
