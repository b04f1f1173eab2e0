#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "json/record.h"
#include "json/writer.h"

namespace quorvin {

// One player of the roster a shard publishes. Member order is the JSON key order.
struct ActivePlayer {
  std::string name;
  std::string shard;
  std::uint32_t level = 0;
  std::string realm;
  std::uint32_t realm_id = 0;
  std::string race;
  std::uint32_t race_id = 0;
  std::string class_name;  // class
  std::uint32_t class_id = 0;
  std::optional<std::string> guild;
  std::uint32_t region_id = 0;
  std::string region;
  std::uint32_t zone_id = 0;
  std::string zone;

  bool operator==(const ActivePlayer&) const = default;
};

// What one probe of the shard found. Member order is the JSON key order; the records are only
// written, never read back.
struct ServerStatus {
  bool online = false;
  std::uint32_t players = 0;
  std::string server_name;
  std::string game_type = "PvP";
  std::optional<std::string> uptime;
  std::vector<ActivePlayer> active_players;
  bool tcp_reachable = false;
  std::optional<std::uint64_t> tcp_latency_ms;  // present exactly when tcp_reachable
  bool http_reachable = false;
  std::optional<std::uint64_t> http_latency_ms;  // present exactly when http_reachable
  std::string checked_at;  // whole seconds since the Unix epoch, in decimal

  bool operator==(const ServerStatus&) const = default;
};

const json::RecordSpec<ActivePlayer>& record_spec(std::type_identity<ActivePlayer>);
const json::RecordSpec<ServerStatus>& record_spec(std::type_identity<ServerStatus>);

// The compact objects, every key present, absent values as null.
void serialize_active_player(json::Writer& writer, const ActivePlayer& player);
void serialize_server_status(json::Writer& writer, const ServerStatus& status);

// `time` as whole seconds since 1970-01-01 00:00:00 UTC, fraction dropped; "0" before then.
std::string checked_at_text(std::chrono::system_clock::time_point time);
// checked_at_text of the present moment.
std::string status_checked_at();

}  // namespace quorvin
