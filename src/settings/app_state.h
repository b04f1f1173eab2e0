#pragma once

#include <memory>

#include "base/fair_mutex.h"
#include "base/launcher_paths.h"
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

// An AppState of given paths and settings.
AppState make_app_state(LauncherPaths paths, LauncherSettings settings);

}  // namespace quorvin
