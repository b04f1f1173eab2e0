/*
 * Turns the player list of a server status document into ActivePlayer records. It finds the list
 * under one of several keys and reads each element field by field. Strings and counts are copied
 * only when present with the right type, so a malformed field leaves that field at its default.
 */
#include "status/active_player_roster.h"

#include <initializer_list>
#include <string>
#include <string_view>

#include "base/text.h"

namespace quorvin {

namespace {

// A missing key, or a value that is not a string, leaves `out` unchanged.
void take_string(const json::Value& element, std::string_view key, std::string& out) {
  const json::Value* value = element.find(key);
  if (value != nullptr && value->is_string()) out = value->as_string();
}

// The first of `keys` holding a count, kept modulo 2^32; a key of another type does not stop
// the search.
void take_count(const json::Value& element, std::initializer_list<std::string_view> keys,
                std::uint32_t& out) {
  // With the keys realmId and realm_id, {"realmId":"x","realm_id":4294967297} skips the string and
  // stores 4294967297 modulo 2^32, which is 1.
  for (std::string_view key : keys) {
    if (const auto count = document_count(element.find(key))) {
      out = static_cast<std::uint32_t>(*count);
      return;
    }
  }
}

ActivePlayer parse_active_player(const json::Value& element) {
  ActivePlayer player;
  // An element that is not an object still gives an entry, so the roster keeps one entry per array
  // element.
  if (!element.is_object()) return player;
  take_string(element, "name", player.name);
  take_string(element, "shard", player.shard);
  take_count(element, {"level"}, player.level);
  take_string(element, "realm", player.realm);
  take_count(element, {"realmId", "realm_id"}, player.realm_id);
  take_string(element, "race", player.race);
  take_count(element, {"raceId", "race_id"}, player.race_id);
  take_string(element, "class", player.class_name);
  take_count(element, {"classId", "class_id"}, player.class_id);
  // A blank or whitespace-only guild leaves the guild absent rather than set to an empty string.
  if (const json::Value* guild = element.find("guild"); guild != nullptr && guild->is_string()) {
    const std::string_view trimmed = trim(guild->as_string());
    if (!trimmed.empty()) player.guild = std::string(trimmed);
  }
  take_count(element, {"regionId", "region_id"}, player.region_id);
  take_string(element, "region", player.region);
  take_count(element, {"zoneId", "zone_id"}, player.zone_id);
  take_string(element, "zone", player.zone);
  return player;
}

}  // namespace

std::optional<std::uint64_t> document_count(const json::Value* value) {
  if (value == nullptr || !value->is_number() || !value->as_number().is_unsigned()) {
    return std::nullopt;
  }
  return value->as_number().as_unsigned();
}

std::vector<ActivePlayer> read_active_players(const json::Value& document) {
  // Keys are tried in this order, and the first one present decides.
  // {"activePlayers":5,"players":[{}]} gives an empty roster, not one entry.
  for (std::string_view key : {"activePlayers", "active_players", "players"}) {
    const json::Value* value = document.find(key);
    if (value == nullptr) continue;
    if (!value->is_array()) return {};
    return parse_active_players(value->as_array());
  }
  return {};
}

std::vector<ActivePlayer> parse_active_players(const json::Value::Array& elements) {
  std::vector<ActivePlayer> players;
  players.reserve(elements.size());
  for (const json::Value& element : elements) players.push_back(parse_active_player(element));
  return players;
}

}  // namespace quorvin
