#pragma once

#include <string_view>

#include "base/launcher_paths.h"
#include "base/result.h"
#include "config/loaded_config.h"

namespace quorvin {

// Builds the configuration of one command call, in this order: the manifest and server
// documents beside the launcher (or the built-in ones), the launcher configuration beside the
// launcher, the remote client manifest patch, the remote launcher configuration (or, failing
// every address, the cache file), the launcher configuration in the game client folder (the
// expanded `client_folder`), the theme file with its images resolved, and the server document
// in the game client folder, which replaces the server record whole. A local file that is
// present but cannot be read ends the load with its error; remote failures never do.
Result<LoadedConfig> load_launcher_config(const LauncherPaths& paths,
                                          std::string_view client_folder);

}  // namespace quorvin
