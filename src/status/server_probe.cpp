/*
 * Builds a ServerStatus from two checks of one server: a TCP connection to the game port and a
 * fetch of the HTTP status document. When the document arrived, its fields decide the online
 * state, the player counts and the server name. Without it, the port result and the configured
 * name are used instead.
 */
#include "status/server_probe.h"

#include <string>

#include "base/text.h"
#include "status/active_player_roster.h"

namespace quorvin {

namespace {

constexpr const char* kDocumentDefaultName = "Quorvin";

// Tried in order: a boolean online, then a boolean serverUp, then serverStatus compared to
// gss_open ignoring ASCII case. A key holding another type falls through, and when none matches
// the server counts as offline.
bool document_online(const json::Value& document) {
  if (const json::Value* online = document.find("online"); online && online->is_bool()) {
    return online->as_bool();
  }
  if (const json::Value* up = document.find("serverUp"); up && up->is_bool()) {
    return up->as_bool();
  }
  const json::Value* status = document.find("serverStatus");
  return status && status->is_string() && equals_ignore_ascii_case(status->as_string(), "gss_open");
}

// A count under players wins, then the length of a players array, then a count under
// playersOnline. {"players":[{},{}]} gives 2, and a document with none of these gives 0.
std::uint64_t document_player_count(const json::Value& document) {
  const json::Value* players = document.find("players");
  if (const auto count = document_count(players)) return *count;
  if (players && players->is_array()) return players->as_array().size();
  return document_count(document.find("playersOnline")).value_or(0);
}

// serverName decides when present, else name; a deciding value that is not a string, or
// neither key, gives the default name.
std::string document_server_name(const json::Value& document) {
  const json::Value* deciding = document.find("serverName");
  if (deciding == nullptr) deciding = document.find("name");
  if (deciding != nullptr && deciding->is_string()) return deciding->as_string();
  return kDocumentDefaultName;
}

}  // namespace

ServerStatus assemble_server_status(const ServerConfig& target, const GamePortCheck& game_port,
                                    const StatusDocumentCheck& status_document) {
  ServerStatus status;
  status.tcp_reachable = game_port.reachable;
  status.tcp_latency_ms = game_port.latency_ms;
  status.http_reachable = status_document.reachable;
  status.http_latency_ms = status_document.latency_ms;
  // Without a document, the online state follows the game port alone and the name is the
  // configured one.
  if (!status_document.document) {
    status.online = game_port.reachable;
    status.server_name = target.name;
  } else {
    const json::Value& document = *status_document.document;
    status.online = document_online(document);
    status.active_players = read_active_players(document);
    // A non-empty roster sets the count; otherwise the document's own count is used. Either way it
    // is truncated to 32 bits.
    const std::uint64_t players =
        status.active_players.empty() ? document_player_count(document) : status.active_players.size();
    status.players = static_cast<std::uint32_t>(players);
    status.server_name = document_server_name(document);
    // A server name given as an empty string falls back to the configured name.
    if (status.server_name.empty()) status.server_name = target.name;
    if (const json::Value* type = document.find("gameType"); type && type->is_string()) {
      status.game_type = type->as_string();
    }
    if (const json::Value* uptime = document.find("uptime"); uptime && uptime->is_string()) {
      status.uptime = uptime->as_string();
    }
  }
  status.checked_at = status_checked_at();
  return status;
}

ServerStatus probe_server_status(const ServerConfig& target, const ClientManifest& manifest,
                                 const ProbeLimits& limits) {
  // The two checks run one after the other, so their waiting times add up.
  const GamePortCheck game_port = check_game_port(target.host, target.tcp_port, limits.game_port);
  const StatusDocumentCheck document =
      fetch_status_document(manifest.status_url, limits.status_document);
  return assemble_server_status(target, game_port, document);
}

}  // namespace quorvin
