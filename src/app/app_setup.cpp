#include "app/app_setup.h"

#include <utility>

#include "app/path_resolution.h"
#include "platform/file_io.h"
#include "platform/user_key_file.h"
#include "settings/settings_file.h"

namespace quorvin {

namespace {

// A write cut short (the launcher killed, the machine stopped) leaves the temporary file of its
// target behind; a start clears those of the data folder's files. Writers running meanwhile, in
// another launcher, keep theirs.
void clear_interrupted_writes(const LauncherPaths& paths) {
  for (const std::filesystem::path& target :
       {paths.settings_path, paths.cache_path, paths.data_dir / platform::kUserKeyFileName}) {
    platform::remove_interrupted_write(target);
  }
}

}  // namespace

Result<AppState> create_app_state(std::vector<std::filesystem::path> extra_dirs) {
  auto paths = resolve_launcher_paths(std::move(extra_dirs));
  if (!paths) return std::move(paths).error();
  clear_interrupted_writes(*paths);
  auto settings = load_launcher_settings(*paths);
  LauncherSettings loaded = settings ? std::move(*settings) : default_launcher_settings();
  return make_app_state(std::move(*paths), std::move(loaded));
}

}  // namespace quorvin
