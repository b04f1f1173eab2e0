#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/result.h"
#include "json/record.h"

namespace quorvin {

// The user's choices, persisted in the settings file. Member order is the JSON key order and
// the element order of the array form; the initialisers are the built-in defaults, also used
// for keys a document leaves out.
struct LauncherSettings {
  std::string client_folder;
  std::string selected_shard = "live";
  std::string shard_host;
  std::uint16_t shard_tcp_port = 10300;
  std::uint16_t shard_udp_port = 10400;
  bool apply_client_config = true;
  std::string resolution = "1280x720";
  bool windowed = true;
  bool sound_enabled = true;
  std::string name_style = "colored";
  std::uint8_t sound_effects_volume = 2;
  std::uint8_t music_volume = 2;
  std::uint8_t ambient_sounds_volume = 2;
  std::uint8_t ambient_music_volume = 2;
  std::string spell_effects = "all";
  std::string terrain_clip_plane = "far";
  std::string figure_clip_plane = "far";
  std::string shadows = "all";
  std::string snapback = "fast";
  std::string facial_morphs = "all";
  bool show_monsters_npcs = true;
  bool show_gravestones = true;
  bool show_players = true;
  bool show_groupmates = true;
  bool show_guildmates = true;
  bool show_enemy_players = true;
  bool show_your_name = false;
  std::string tooltip_transparency = "25";
  std::string tooltip_delay = "none";
  std::string quickbars = "one";
  std::uint8_t spell_icon_width = 10;
  std::uint8_t spell_icon_height = 4;
  bool oldest_spell_icons_first = true;
  std::string selected_realm;
  std::string username;
  std::string password;
  bool remember_username = false;
  bool remember_password = false;
  std::string installed_client_version;

  bool operator==(const LauncherSettings&) const = default;
};

const json::RecordSpec<LauncherSettings>& record_spec(std::type_identity<LauncherSettings>);

LauncherSettings default_launcher_settings();

// An independent copy of every field.
LauncherSettings clone_launcher_settings(const LauncherSettings& settings);

// Reads a settings document (object or array form). The text is read as given: the file loader
// skips byte-order marks and trims it first (document_text in app/text.h). Errors are Json
// with the reader's text and place.
Result<LauncherSettings> deserialize_launcher_settings(std::string_view text);

// Appends the compact form (all 39 keys, no white space), the plain password included.
void serialize_launcher_settings(const LauncherSettings& settings, std::string& out);

// The settings file's text: indented with two spaces, one member per line, no line feed after
// the closing brace; `stored_password` is written in place of the password (the protected form).
std::string launcher_settings_file_text(const LauncherSettings& settings,
                                        std::string_view stored_password);

}  // namespace quorvin
