#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"
#include "launch/ini_section.h"
#include "settings/launcher_settings.h"

namespace quorvin {

// The entries of section `main` of user.dat: windowed, screen size, colour depth, sound.
IniEntries user_dat_entries(const LauncherSettings& settings);

// The entries of section `NameOptions` of default.ini: version, visibility mask, colouring.
IniEntries name_options_entries(const LauncherSettings& settings);

// The entries of section `ToolTips` of default.ini: transparency choice and delay.
IniEntries tooltip_entries(const LauncherSettings& settings);

// The value of default.ini's SpellEffect line: icon width, height and 1 when the oldest icons
// come first (else 0), joined by commas.
std::string spell_effect_value(const LauncherSettings& settings);

// Replaces every line that starts with "SpellEffect=" after leading white space (exact case)
// by "SpellEffect=" and `value`; adds that line at the end when there is none.
void set_spell_effect_lines(std::vector<std::string>& lines, const std::string& value);

// Carries the settings into the client's option files in `client_folder`, unless
// `apply_client_config` is off: user.dat (created when missing), then default.ini (only when
// it exists). The first failing write ends it; files written before stay written.
Status write_game_config(const std::filesystem::path& client_folder,
                         const LauncherSettings& settings);

}  // namespace quorvin
