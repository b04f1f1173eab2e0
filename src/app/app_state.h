#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "app/fair_mutex.h"
#include "app/launcher_paths.h"
#include "app/result.h"
#include "settings/launcher_settings.h"

namespace quorvin {

// The settings record in memory, reached only while holding its mutex, which grants waiters in
// the order they asked.
using SharedSettings = FairLocked<LauncherSettings>;

// The application state every command receives: the paths (read without a lock) and the
// settings behind the one lock of the native side.
struct AppState {
  LauncherPaths paths;
  std::shared_ptr<SharedSettings> settings;
};

// The setup step's work: resolves the paths (with `extra_dirs`, e.g. the resource folder),
// clears what interrupted writes of the data folder's files left behind, and loads the settings
// file, falling back silently to the defaults when it cannot be loaded (the file is left as it
// is). Fails only when the paths cannot be resolved; the caller then ends the process with
// "failed to prepare launcher paths: " and the error's debug form.
Result<AppState> create_app_state(std::vector<std::filesystem::path> extra_dirs);

// An AppState of given paths and settings.
AppState make_app_state(LauncherPaths paths, LauncherSettings settings);

}  // namespace quorvin
