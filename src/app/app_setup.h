#pragma once

#include <filesystem>
#include <vector>

#include "base/result.h"
#include "settings/app_state.h"

namespace quorvin {

// The setup step's work: resolves the paths (with `extra_dirs`, e.g. the resource folder),
// clears what interrupted writes of the data folder's files left behind, and loads the settings
// file, falling back silently to the defaults when it cannot be loaded (the file is left as it
// is). Fails only when the paths cannot be resolved; the caller then ends the process with
// "failed to prepare launcher paths: " and the error's debug form.
Result<AppState> create_app_state(std::vector<std::filesystem::path> extra_dirs);

}  // namespace quorvin
