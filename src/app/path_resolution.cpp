/*
 * Works out where the launcher looks for its files and where it keeps its own data. The candidate
 * folders are the extra folders, then the executable's folder and each of its ancestors, with
 * duplicates dropped by a case-folded key. Config files are searched through the candidates in
 * order; the cache, theme and settings files live in a data folder under local application data.
 */
#include "app/path_resolution.h"

#include <set>
#include <string>
#include <system_error>

#include "base/text.h"
#include "base/utf8.h"
#include "config/document_file.h"
#include "platform/known_folders.h"

namespace quorvin {

std::string folder_key(const std::filesystem::path& folder) {
  // Only ASCII letters are lowered, so "C:\Games" and "c:\games" share a key, while names that
  // differ in other letters stay apart.
  return to_ascii_lower(utf8_lossy(folder.native()));
}

Result<LauncherPaths> resolve_launcher_paths(std::vector<std::filesystem::path> extra_dirs) {
  LauncherPaths paths;

  auto executable = platform::current_executable_path();
  if (!executable) return std::move(executable).error();
  paths.install_root = executable->parent_path();
  // An executable path with no parent part gives an empty root, and the current directory takes
  // its place.
  if (paths.install_root.empty()) {
    auto current = platform::current_directory();
    if (!current) return std::move(current).error();
    paths.install_root = std::move(*current);
  }

  std::set<std::string> seen;
  auto add_candidate = [&](const std::filesystem::path& folder) {
    if (seen.insert(folder_key(folder)).second) paths.candidate_dirs.push_back(folder);
  };
  for (auto& extra : extra_dirs) {
    if (!extra.empty()) add_candidate(extra);
  }
  // Walks up from the root: for /opt/q/bin this adds /opt/q/bin, /opt/q, /opt and /. It stops when
  // the parent is empty or equals the folder, as "/" is its own parent.
  for (std::filesystem::path folder = paths.install_root;;) {
    add_candidate(folder);
    std::filesystem::path parent = folder.parent_path();
    if (parent.empty() || parent == folder) break;
    folder = std::move(parent);
  }

  std::filesystem::path base;
  if (auto app_data = platform::local_app_data_folder()) {
    base = std::move(*app_data);
  } else {
    auto current = platform::current_directory();
    if (!current) return std::move(current).error();
    base = std::move(*current);
  }
  paths.data_dir = base / "Quorvin" / "Launcher";
  std::error_code error;
  std::filesystem::create_directories(paths.data_dir, error);
  if (error) return LauncherError::io(error);

  paths.manifest_path = find_config_file(paths.candidate_dirs, kClientManifestFileName);
  paths.server_path = find_config_file(paths.candidate_dirs, kServerFileName);
  paths.launcher_config_path = find_config_file(paths.candidate_dirs, kLauncherConfigFileName);
  paths.cache_path = paths.data_dir / kLauncherConfigCacheFileName;
  paths.theme_dir = paths.data_dir / "theme";
  paths.theme_path = paths.theme_dir / kThemeFileName;
  paths.settings_path = paths.data_dir / kSettingsFileName;
  return paths;
}

std::filesystem::path find_config_file(const std::vector<std::filesystem::path>& dirs,
                                       std::string_view name) {
  for (const auto& folder : dirs) {
    std::filesystem::path candidate = folder / name;
    if (is_nonempty_file(candidate)) return candidate;
  }
  // With no match, the first candidate gets the path, so the caller still has a place to report or
  // write to. `dirs` must not be empty; the resolved candidates always hold at least the install
  // root.
  return dirs.front() / name;
}

}  // namespace quorvin
