/*
 * Copies a SettingsPatch into the settings record, forcing every value into its allowed set, then
 * saves the record under the settings lock. A choice outside its list falls back to the record's
 * built-in default, and numbers are clamped. The username and the password are kept only when
 * their remember flag is set.
 */
#include "settings/save_settings.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "base/text.h"
#include "settings/settings_file.h"
#include "settings/settings_normalizers.h"

namespace quorvin {

namespace {

// Volumes above 10 become 10: 15 is stored as 10, while 0 through 10 pass through.
std::uint8_t clamp_volume(std::uint8_t value) { return std::min<std::uint8_t>(value, 10); }

// Icon sizes are held to 1 through 20: 0 becomes 1 and 25 becomes 20.
std::uint8_t clamp_spell_icon_size(std::uint8_t value) {
  return std::clamp<std::uint8_t>(value, 1, 20);
}

std::string none_self_all(std::string_view value) {
  return normalize_choice(value, {"none", "self", "all"}, "all");
}

std::string clip_plane(std::string_view value) {
  return normalize_choice(value, {"near", "medium", "far"}, "far");
}

}  // namespace

void apply_settings_patch(LauncherSettings& s, const SettingsPatch& p) {
  s.client_folder = p.client_folder;
  // Unlike the other choices, the shard kind is matched with case, so "Custom" becomes "live".
  s.selected_shard = normalize_shard_kind(p.selected_shard);
  // Only the host is trimmed; the client folder is kept exactly as given.
  s.shard_host = std::string(trim(p.shard_host));
  s.shard_tcp_port = p.shard_tcp_port;
  s.shard_udp_port = p.shard_udp_port;
  s.apply_client_config = p.apply_client_config;
  s.resolution = normalize_resolution(p.resolution);
  s.windowed = p.windowed;
  s.sound_enabled = p.sound_enabled;
  s.name_style = normalize_choice(p.name_style, {"colored", "plain"}, "colored");
  s.sound_effects_volume = clamp_volume(p.sound_effects_volume);
  s.music_volume = clamp_volume(p.music_volume);
  s.ambient_sounds_volume = clamp_volume(p.ambient_sounds_volume);
  s.ambient_music_volume = clamp_volume(p.ambient_music_volume);
  s.spell_effects = none_self_all(p.spell_effects);
  s.terrain_clip_plane = clip_plane(p.terrain_clip_plane);
  s.figure_clip_plane = clip_plane(p.figure_clip_plane);
  s.shadows = none_self_all(p.shadows);
  s.snapback = normalize_choice(p.snapback, {"off", "slow", "fast"}, "fast");
  s.facial_morphs = none_self_all(p.facial_morphs);
  s.show_monsters_npcs = p.show_monsters_npcs;
  s.show_gravestones = p.show_gravestones;
  s.show_players = p.show_players;
  s.show_groupmates = p.show_groupmates;
  s.show_guildmates = p.show_guildmates;
  s.show_enemy_players = p.show_enemy_players;
  s.show_your_name = p.show_your_name;
  // The transparency choices are digit strings, so case folding changes nothing for them; "30"
  // falls back to "25".
  s.tooltip_transparency = normalize_choice(p.tooltip_transparency, {"100", "75", "50", "25"}, "25");
  s.tooltip_delay = normalize_choice(p.tooltip_delay, {"none", "short", "normal"}, "none");
  s.quickbars = normalize_choice(p.quickbars, {"one", "two", "three"}, "one");
  s.spell_icon_width = clamp_spell_icon_size(p.spell_icon_width);
  s.spell_icon_height = clamp_spell_icon_size(p.spell_icon_height);
  s.oldest_spell_icons_first = p.oldest_spell_icons_first;
  s.selected_realm = normalize_realm(p.selected_realm);
  s.remember_username = p.remember_username;
  s.remember_password = p.remember_password;
  // A cleared remember flag erases the username or password in memory, so the following file write
  // drops it as well.
  s.username = p.remember_username ? p.username : std::string();
  s.password = p.remember_password ? p.password : std::string();
}

Status save_settings(const AppState& ctx, const SettingsPatch& patch) {
  // The guard lives until return, so the file write happens while no other command can read or
  // change the settings, and a second save waits its turn.
  auto settings = ctx.settings->lock();
  apply_settings_patch(*settings, patch);
  return save_launcher_settings(ctx.paths, *settings);
}

}  // namespace quorvin
