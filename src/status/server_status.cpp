/*
 * Maps the probe's records onto JSON: one player of a shard's roster and a whole probe result.
 * Each record_spec returns a static table built at compile time, so every call yields the same
 * spec. The two serialize functions only forward to json::write_to. checked_at_text turns a clock
 * reading into the decimal epoch-seconds text that ServerStatus::checked_at holds.
 */
#include "status/server_status.h"

namespace quorvin {

const json::RecordSpec<ActivePlayer>& record_spec(std::type_identity<ActivePlayer>) {
  // Entries follow ActivePlayer's member order. class_name is the only member written under a key
  // that differs from its name, "class".
  static constexpr json::Field<ActivePlayer> kFields[] = {
      json::field<&ActivePlayer::name>("name"),
      json::field<&ActivePlayer::shard>("shard"),
      json::field<&ActivePlayer::level>("level"),
      json::field<&ActivePlayer::realm>("realm"),
      json::field<&ActivePlayer::realm_id>("realm_id"),
      json::field<&ActivePlayer::race>("race"),
      json::field<&ActivePlayer::race_id>("race_id"),
      json::field<&ActivePlayer::class_name>("class"),
      json::field<&ActivePlayer::class_id>("class_id"),
      json::field<&ActivePlayer::guild>("guild"),
      json::field<&ActivePlayer::region_id>("region_id"),
      json::field<&ActivePlayer::region>("region"),
      json::field<&ActivePlayer::zone_id>("zone_id"),
      json::field<&ActivePlayer::zone>("zone"),
  };
  static constexpr json::RecordSpec<ActivePlayer> kSpec{"ActivePlayer", kFields};
  return kSpec;
}

const json::RecordSpec<ServerStatus>& record_spec(std::type_identity<ServerStatus>) {
  // Every ServerStatus member appears once, in declaration order, under its own member name.
  static constexpr json::Field<ServerStatus> kFields[] = {
      json::field<&ServerStatus::online>("online"),
      json::field<&ServerStatus::players>("players"),
      json::field<&ServerStatus::server_name>("server_name"),
      json::field<&ServerStatus::game_type>("game_type"),
      json::field<&ServerStatus::uptime>("uptime"),
      json::field<&ServerStatus::active_players>("active_players"),
      json::field<&ServerStatus::tcp_reachable>("tcp_reachable"),
      json::field<&ServerStatus::tcp_latency_ms>("tcp_latency_ms"),
      json::field<&ServerStatus::http_reachable>("http_reachable"),
      json::field<&ServerStatus::http_latency_ms>("http_latency_ms"),
      json::field<&ServerStatus::checked_at>("checked_at"),
  };
  static constexpr json::RecordSpec<ServerStatus> kSpec{"ServerStatus", kFields};
  return kSpec;
}

void serialize_active_player(json::Writer& writer, const ActivePlayer& player) {
  json::write_to(writer, player);
}

void serialize_server_status(json::Writer& writer, const ServerStatus& status) {
  json::write_to(writer, status);
}

std::string checked_at_text(std::chrono::system_clock::time_point time) {
  // duration_cast truncates toward zero. A reading 1.9 s after the epoch gives 1, and one 1.5 s
  // before it gives -1.
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
  // Zero and every negative count both become "0", so a clock set before the epoch never produces
  // a minus sign.
  return seconds > 0 ? std::to_string(seconds) : "0";
}

std::string status_checked_at() { return checked_at_text(std::chrono::system_clock::now()); }

}  // namespace quorvin
