#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/app_handle.h"
#include "base/result.h"
#include "config/client_manifest.h"

namespace quorvin {

// Installs the Visual C++ x86 runtime when the manifest's `vcRedistUrl` is not blank: the
// installer "vc_redist.x86.exe" in the download folder is downloaded unless something of that
// name is already there, must pass the Authenticode signature check (a file that does not is
// never run), and is run elevated and passive through PowerShell, waiting for it. Sends the
// install-progress events at 84 and 92 (and the download's between them).
Status install_vc_runtime(AppHandle& app, const ClientManifest& manifest);

// The PowerShell arguments that start the installer elevated, wait for it and end with its
// exit code; the installer path travels as an argument of its own.
std::vector<std::string> vc_runtime_powershell_arguments(const std::filesystem::path& installer);

// Success for the installer's exit codes 0, 3010 (restart needed) and 1638 (a version is
// already present); any other code is a `User` error quoting it.
Status check_vc_runtime_exit_code(std::int32_t code);

}  // namespace quorvin
