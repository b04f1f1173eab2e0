#pragma once

#include <filesystem>

#include "base/result.h"

namespace quorvin {

// The folder "QuorvinLauncher" in the system's temporary folder, where the client package and
// the runtime installer are downloaded. Not created.
std::filesystem::path launcher_download_folder();

// Creates the download folder with its missing parents and returns it; `Io` on failure.
Result<std::filesystem::path> create_launcher_download_folder();

}  // namespace quorvin
