#pragma once

#include "config/launcher_config.h"
#include "config/loaded_config.h"
#include "config/theme_config.h"

namespace quorvin {

// Lays one launcher configuration document over the loaded configuration, section by section:
// server (non-blank texts trimmed, non-zero ports), manifest patch, links over the manifest's
// fields of the same name, news when not empty, theme, and updater replaced whole.
void merge_launcher_config(const LauncherConfig& document, LoadedConfig& loaded);

// Each of the eleven texts of `incoming` that is not blank replaces the target's, untrimmed.
void merge_theme(ThemeConfig& target, const ThemeConfig& incoming);

}  // namespace quorvin
