#pragma once

#include "base/launcher_paths.h"
#include "base/result.h"
#include "settings/launcher_settings.h"

namespace quorvin {

// The settings file at `settings_path`: the defaults when it is missing or blank, the `Io` error
// when it cannot be read or is not UTF-8, the `User` error "Could not read JSON config {}: {}"
// when it is not a settings document. The stored password is restored to its plain text.
Result<LauncherSettings> load_launcher_settings(const LauncherPaths& paths);

// Writes the whole record to `settings_path` (creating `data_dir` first), with the password
// protected. The file is replaced whole through a temporary file in the same folder, so a failed
// write leaves the previous file intact; an existing file is written through a link and must be
// writable (a read-only file fails unchanged). Errors: `Io` with the system's text.
Status save_launcher_settings(const LauncherPaths& paths, const LauncherSettings& settings);

}  // namespace quorvin
