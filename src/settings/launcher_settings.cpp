/*
 * Describes LauncherSettings to the JSON record layer and builds the reader, the compact writer
 * and the settings-file text on that description. The field list ties each member to a JSON key
 * spelled like the member's name. A member left out of the list has no key, and a renamed key
 * changes what older files are read into.
 */
#include "settings/launcher_settings.h"

namespace quorvin {

const json::RecordSpec<LauncherSettings>& record_spec(std::type_identity<LauncherSettings>) {
  // Entries follow the member declaration order, which the header makes the key order and the
  // element order of the array form, so reordering the list changes the written file and how array
  // documents are read.
  static constexpr json::Field<LauncherSettings> kFields[] = {
      json::field<&LauncherSettings::client_folder>("client_folder"),
      json::field<&LauncherSettings::selected_shard>("selected_shard"),
      json::field<&LauncherSettings::shard_host>("shard_host"),
      json::field<&LauncherSettings::shard_tcp_port>("shard_tcp_port"),
      json::field<&LauncherSettings::shard_udp_port>("shard_udp_port"),
      json::field<&LauncherSettings::apply_client_config>("apply_client_config"),
      json::field<&LauncherSettings::resolution>("resolution"),
      json::field<&LauncherSettings::windowed>("windowed"),
      json::field<&LauncherSettings::sound_enabled>("sound_enabled"),
      json::field<&LauncherSettings::name_style>("name_style"),
      json::field<&LauncherSettings::sound_effects_volume>("sound_effects_volume"),
      json::field<&LauncherSettings::music_volume>("music_volume"),
      json::field<&LauncherSettings::ambient_sounds_volume>("ambient_sounds_volume"),
      json::field<&LauncherSettings::ambient_music_volume>("ambient_music_volume"),
      json::field<&LauncherSettings::spell_effects>("spell_effects"),
      json::field<&LauncherSettings::terrain_clip_plane>("terrain_clip_plane"),
      json::field<&LauncherSettings::figure_clip_plane>("figure_clip_plane"),
      json::field<&LauncherSettings::shadows>("shadows"),
      json::field<&LauncherSettings::snapback>("snapback"),
      json::field<&LauncherSettings::facial_morphs>("facial_morphs"),
      json::field<&LauncherSettings::show_monsters_npcs>("show_monsters_npcs"),
      json::field<&LauncherSettings::show_gravestones>("show_gravestones"),
      json::field<&LauncherSettings::show_players>("show_players"),
      json::field<&LauncherSettings::show_groupmates>("show_groupmates"),
      json::field<&LauncherSettings::show_guildmates>("show_guildmates"),
      json::field<&LauncherSettings::show_enemy_players>("show_enemy_players"),
      json::field<&LauncherSettings::show_your_name>("show_your_name"),
      json::field<&LauncherSettings::tooltip_transparency>("tooltip_transparency"),
      json::field<&LauncherSettings::tooltip_delay>("tooltip_delay"),
      json::field<&LauncherSettings::quickbars>("quickbars"),
      json::field<&LauncherSettings::spell_icon_width>("spell_icon_width"),
      json::field<&LauncherSettings::spell_icon_height>("spell_icon_height"),
      json::field<&LauncherSettings::oldest_spell_icons_first>("oldest_spell_icons_first"),
      json::field<&LauncherSettings::selected_realm>("selected_realm"),
      json::field<&LauncherSettings::username>("username"),
      json::field<&LauncherSettings::password>("password"),
      json::field<&LauncherSettings::remember_username>("remember_username"),
      json::field<&LauncherSettings::remember_password>("remember_password"),
      json::field<&LauncherSettings::installed_client_version>("installed_client_version"),
  };
  // Static constexpr storage builds the table at compile time and keeps the returned reference
  // valid for the whole program.
  static constexpr json::RecordSpec<LauncherSettings> kSpec{"LauncherSettings", kFields};
  return kSpec;
}

// Every member takes its in-class initialiser, for example selected_shard "live", ports 10300 and
// 10400, and resolution "1280x720".
LauncherSettings default_launcher_settings() { return LauncherSettings{}; }

// Returning by value copies each member, strings included, so later changes to the copy never
// reach the original.
LauncherSettings clone_launcher_settings(const LauncherSettings& settings) { return settings; }

Result<LauncherSettings> deserialize_launcher_settings(std::string_view text) {
  // Parsing, the choice between object and array form, and defaults for missing keys are all left
  // to json::read_document for this type.
  return json::read_document<LauncherSettings>(text);
}

void serialize_launcher_settings(const LauncherSettings& settings, std::string& out) {
  // No password protection happens here; the file text comes from launcher_settings_file_text
  // instead.
  json::Writer writer(out);
  json::write_to(writer, settings);
}

std::string launcher_settings_file_text(const LauncherSettings& settings,
                                        std::string_view stored_password) {
  // A copy is changed so the caller's record keeps the plain password in memory: a record holding
  // "abc" writes the stored form to the file while the caller still holds "abc".
  LauncherSettings stored = settings;
  stored.password = std::string(stored_password);
  return json::to_json(stored, json::Style::Pretty);
}

}  // namespace quorvin
