/*
 * Carries launcher settings into the game client's option files: section main of user.dat,
 * sections NameOptions and ToolTips of default.ini, and default.ini's SpellEffect line. Builder
 * functions turn settings into key/value text pairs. write_game_config applies them through
 * upsert_ini_section and rewrite_option_file in a fixed order and returns the first failing
 * status.
 */
#include "launch/game_config.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/text.h"
#include "launch/option_file.h"
#include "settings/settings_normalizers.h"

namespace quorvin {

namespace {

constexpr const char* kSpellEffectKey = "SpellEffect=";

// Booleans are written to the option files as "1" or "0".
std::string flag(bool value) { return value ? "1" : "0"; }

// An unsigned 32-bit decimal number with at most one leading "+"; nothing when the text is
// anything else.
std::optional<std::uint32_t> parse_dimension(std::string_view text) {
  // "+1920" gives 1920. "-5", "+", "12a" and values above 4294967295 (from_chars reports them out
  // of range) give nothing.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Width and height of the chosen resolution; 1280 and 720 stand in for what cannot be read.
std::pair<std::uint32_t, std::uint32_t> screen_size(std::string_view resolution) {
  // Splits at the first 'x' of the normalized text. Each side falls back on its own, so "1920xabc"
  // gives 1920 by 720 and text without an 'x' gives 1280 by 720.
  const std::string normalized = normalize_resolution(resolution);
  const std::string_view text = normalized;
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return {1280, 720};
  return {parse_dimension(text.substr(0, x)).value_or(1280),
          parse_dimension(text.substr(x + 1)).value_or(720)};
}

// One bit per shown category: showing only your name and players gives 1 | 8 = 9; all seven give
// 127.
int visibility_mask(const LauncherSettings& s) {
  return (s.show_your_name ? 1 : 0) | (s.show_monsters_npcs ? 2 : 0) |
         (s.show_gravestones ? 4 : 0) | (s.show_players ? 8 : 0) |
         (s.show_groupmates ? 16 : 0) | (s.show_guildmates ? 32 : 0) |
         (s.show_enemy_players ? 64 : 0);
}

// "100", "75" and "50" map to choices 0, 1 and 2; any other text, including an empty one, maps to
// 3.
std::string tooltip_alpha_choice(const std::string& transparency) {
  if (transparency == "100") return "0";
  if (transparency == "75") return "1";
  if (transparency == "50") return "2";
  return "3";
}

// "short" maps to 1 and "normal" to 2; any other delay maps to 0.
std::string tooltip_delay_choice(const std::string& delay) {
  if (delay == "short") return "1";
  if (delay == "normal") return "2";
  return "0";
}

// The error_code overload reports a filesystem error as false instead of throwing.
bool is_existing_file(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace

// Sound and music both follow sound_enabled; the colour depth is always 32.
IniEntries user_dat_entries(const LauncherSettings& settings) {
  const auto [width, height] = screen_size(settings.resolution);
  return {
      {"windowed", flag(settings.windowed)},
      {"screen_width", std::to_string(width)},
      {"screen_height", std::to_string(height)},
      {"bits_per_pixel", "32"},
      {"sound", flag(settings.sound_enabled)},
      {"music", flag(settings.sound_enabled)},
  };
}

// Coloring is 1 only for the exact, case-sensitive name style "colored".
IniEntries name_options_entries(const LauncherSettings& settings) {
  return {
      {"Version", "3"},
      {"Visibility", std::to_string(visibility_mask(settings))},
      {"Coloring", flag(settings.name_style == "colored")},
  };
}

IniEntries tooltip_entries(const LauncherSettings& settings) {
  return {
      {"ToolTipAlphaChoice", tooltip_alpha_choice(settings.tooltip_transparency)},
      {"ToolTipDelay", tooltip_delay_choice(settings.tooltip_delay)},
  };
}

// Width 32, height 24 and oldest icons first give "32,24,1".
std::string spell_effect_value(const LauncherSettings& settings) {
  return std::to_string(settings.spell_icon_width) + "," +
         std::to_string(settings.spell_icon_height) + "," +
         flag(settings.oldest_spell_icons_first);
}

// Every matching line is replaced, so duplicate SpellEffect lines all get the same value; the
// match is case-sensitive, unlike the INI key matching.
void set_spell_effect_lines(std::vector<std::string>& lines, const std::string& value) {
  const std::string replacement = kSpellEffectKey + value;
  bool replaced = false;
  for (std::string& line : lines) {
    // Trimming the end too changes nothing here: the key ends in "=".
    if (trim(line).starts_with(kSpellEffectKey)) {
      line = replacement;
      replaced = true;
    }
  }
  if (!replaced) lines.push_back(replacement);
}

Status write_game_config(const std::filesystem::path& client_folder,
                         const LauncherSettings& settings) {
  // With the option off, success is returned without touching any file.
  if (!settings.apply_client_config) return {};

  if (Status written = upsert_ini_section(client_folder / "user.dat", "main",
                                          user_dat_entries(settings));
      !written.ok()) {
    return written;
  }

  const std::filesystem::path default_ini = client_folder / "default.ini";
  // default.ini is never created; when it is missing, user.dat alone was written and the result is
  // success.
  if (!is_existing_file(default_ini)) return {};
  if (Status written = upsert_ini_section(default_ini, "NameOptions",
                                          name_options_entries(settings));
      !written.ok()) {
    return written;
  }
  if (Status written = upsert_ini_section(default_ini, "ToolTips", tooltip_entries(settings));
      !written.ok()) {
    return written;
  }
  const std::string spell_effect = spell_effect_value(settings);
  return rewrite_option_file(default_ini, [&](std::vector<std::string>& lines) {
    set_spell_effect_lines(lines, spell_effect);
  });
}

}  // namespace quorvin
