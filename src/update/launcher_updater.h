#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"

namespace quorvin {

// The arguments of the hidden PowerShell that waits 900 ms and then starts the installer with
// "/S". The installer path is the last argument, read by the script as $args[0]; it never
// becomes part of the script text.
std::vector<std::string> launcher_updater_powershell_arguments(
    const std::filesystem::path& installer);

// Starts that PowerShell ("powershell", found on the program search path) and returns at once
// without waiting for it. Failure: `User` "Could not start launcher updater: " with the
// system's reason.
Status start_launcher_updater(const std::filesystem::path& installer);

}  // namespace quorvin
