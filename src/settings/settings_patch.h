#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/result.h"
#include "json/record.h"
#include "json/value.h"

namespace quorvin {

// The settings as the page sends them to save_settings: the first 38 keys of LauncherSettings,
// every one required.
struct SettingsPatch {
  std::string client_folder;
  std::string selected_shard;
  std::string shard_host;
  std::uint16_t shard_tcp_port = 0;
  std::uint16_t shard_udp_port = 0;
  bool apply_client_config = false;
  std::string resolution;
  bool windowed = false;
  bool sound_enabled = false;
  std::string name_style;
  std::uint8_t sound_effects_volume = 0;
  std::uint8_t music_volume = 0;
  std::uint8_t ambient_sounds_volume = 0;
  std::uint8_t ambient_music_volume = 0;
  std::string spell_effects;
  std::string terrain_clip_plane;
  std::string figure_clip_plane;
  std::string shadows;
  std::string snapback;
  std::string facial_morphs;
  bool show_monsters_npcs = false;
  bool show_gravestones = false;
  bool show_players = false;
  bool show_groupmates = false;
  bool show_guildmates = false;
  bool show_enemy_players = false;
  bool show_your_name = false;
  std::string tooltip_transparency;
  std::string tooltip_delay;
  std::string quickbars;
  std::uint8_t spell_icon_width = 0;
  std::uint8_t spell_icon_height = 0;
  bool oldest_spell_icons_first = false;
  std::string selected_realm;
  std::string username;
  std::string password;
  bool remember_username = false;
  bool remember_password = false;

  bool operator==(const SettingsPatch&) const = default;
};

const json::RecordSpec<SettingsPatch>& record_spec(std::type_identity<SettingsPatch>);

// Position 0 to 37 of a key (exact comparison), or nullopt for any other text.
std::optional<std::size_t> settings_patch_field_index(std::string_view key);

// Reads a parsed value: an object (members in ascending key order; the first missing key in
// position order is reported after the members) or an array of 38 elements. Errors are Json
// with the reader's text and no place, e.g. "missing field `client_folder`".
Result<SettingsPatch> deserialize_settings_patch(const json::Value& value);

// Takes the member `key` out of a command's argument object and reads it; failures give
// "invalid args `{key}` for command `{command}`: {reason}".
Result<SettingsPatch> settings_patch_from_command(std::string_view command, std::string_view key,
                                                  const json::Value& arguments);

}  // namespace quorvin
