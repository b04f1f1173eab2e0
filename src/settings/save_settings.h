#pragma once

#include "base/result.h"
#include "settings/app_state.h"
#include "settings/settings_patch.h"

namespace quorvin {

// The page's save: applies the patch to the settings in memory, normalising every choice, then
// writes the whole record to the settings file, all while holding the settings lock. A failed
// write keeps the new values in memory and returns the write's error.
Status save_settings(const AppState& ctx, const SettingsPatch& patch);

// The patch's values as the record stores them (every field but installed_client_version).
void apply_settings_patch(LauncherSettings& settings, const SettingsPatch& patch);

}  // namespace quorvin
