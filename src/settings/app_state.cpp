/*
 * Builds an AppState by moving the paths in and wrapping the settings in a newly allocated shared
 * lock.
 */
#include "settings/app_state.h"

#include <utility>

namespace quorvin {

AppState make_app_state(LauncherPaths paths, LauncherSettings settings) {
  return AppState{std::move(paths), std::make_shared<SharedSettings>(std::move(settings))};
}

}  // namespace quorvin
