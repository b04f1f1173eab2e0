/*
 * Describes SettingsPatch, the page's save request, to the JSON record layer. A patch can be
 * obtained from a parsed value or from a command's arguments, and a key can be looked up for its
 * position in the field list. The list mirrors the LauncherSettings list in the same order with
 * the same keys, but it has 38 entries and leaves out installed_client_version, so a page save
 * never sets that field.
 */
#include "settings/settings_patch.h"

namespace quorvin {

const json::RecordSpec<SettingsPatch>& record_spec(std::type_identity<SettingsPatch>) {
  // Keys match the LauncherSettings keys one for one, so a patch and the settings record use the
  // same names for the same values.
  static constexpr json::Field<SettingsPatch> kFields[] = {
      json::field<&SettingsPatch::client_folder>("client_folder"),
      json::field<&SettingsPatch::selected_shard>("selected_shard"),
      json::field<&SettingsPatch::shard_host>("shard_host"),
      json::field<&SettingsPatch::shard_tcp_port>("shard_tcp_port"),
      json::field<&SettingsPatch::shard_udp_port>("shard_udp_port"),
      json::field<&SettingsPatch::apply_client_config>("apply_client_config"),
      json::field<&SettingsPatch::resolution>("resolution"),
      json::field<&SettingsPatch::windowed>("windowed"),
      json::field<&SettingsPatch::sound_enabled>("sound_enabled"),
      json::field<&SettingsPatch::name_style>("name_style"),
      json::field<&SettingsPatch::sound_effects_volume>("sound_effects_volume"),
      json::field<&SettingsPatch::music_volume>("music_volume"),
      json::field<&SettingsPatch::ambient_sounds_volume>("ambient_sounds_volume"),
      json::field<&SettingsPatch::ambient_music_volume>("ambient_music_volume"),
      json::field<&SettingsPatch::spell_effects>("spell_effects"),
      json::field<&SettingsPatch::terrain_clip_plane>("terrain_clip_plane"),
      json::field<&SettingsPatch::figure_clip_plane>("figure_clip_plane"),
      json::field<&SettingsPatch::shadows>("shadows"),
      json::field<&SettingsPatch::snapback>("snapback"),
      json::field<&SettingsPatch::facial_morphs>("facial_morphs"),
      json::field<&SettingsPatch::show_monsters_npcs>("show_monsters_npcs"),
      json::field<&SettingsPatch::show_gravestones>("show_gravestones"),
      json::field<&SettingsPatch::show_players>("show_players"),
      json::field<&SettingsPatch::show_groupmates>("show_groupmates"),
      json::field<&SettingsPatch::show_guildmates>("show_guildmates"),
      json::field<&SettingsPatch::show_enemy_players>("show_enemy_players"),
      json::field<&SettingsPatch::show_your_name>("show_your_name"),
      json::field<&SettingsPatch::tooltip_transparency>("tooltip_transparency"),
      json::field<&SettingsPatch::tooltip_delay>("tooltip_delay"),
      json::field<&SettingsPatch::quickbars>("quickbars"),
      json::field<&SettingsPatch::spell_icon_width>("spell_icon_width"),
      json::field<&SettingsPatch::spell_icon_height>("spell_icon_height"),
      json::field<&SettingsPatch::oldest_spell_icons_first>("oldest_spell_icons_first"),
      json::field<&SettingsPatch::selected_realm>("selected_realm"),
      json::field<&SettingsPatch::username>("username"),
      json::field<&SettingsPatch::password>("password"),
      json::field<&SettingsPatch::remember_username>("remember_username"),
      json::field<&SettingsPatch::remember_password>("remember_password"),
  };
  // This spec sets the required flag, which the LauncherSettings spec leaves at its default.
  static constexpr json::RecordSpec<SettingsPatch> kSpec{"SettingsPatch", kFields, /*required=*/true};
  return kSpec;
}

std::optional<std::size_t> settings_patch_field_index(std::string_view key) {
  // The position refers to kFields above, so reordering that list changes the indices callers see.
  return json::field_index(record_spec(std::type_identity<SettingsPatch>{}), key);
}

Result<SettingsPatch> deserialize_settings_patch(const json::Value& value) {
  // Conversion, checks and errors all come from json::from_value with this type's spec.
  return json::from_value<SettingsPatch>(value);
}

Result<SettingsPatch> settings_patch_from_command(std::string_view command, std::string_view key,
                                                  const json::Value& arguments) {
  // The arguments, command name and key are passed unchanged to json::command_argument, which
  // produces the patch for this type.
  return json::command_argument<SettingsPatch>(arguments, command, key);
}

}  // namespace quorvin
