/*
 * Finds the client package by testing a fixed sequence of candidate paths and returning the first
 * one that is a regular file. The three install and data paths are tried first, then each
 * candidate folder through find_client_file. Nothing is cached, so every call checks the disk
 * again.
 */
#include "install/client_package.h"

#include <system_error>

#include "platform/path_text.h"

namespace quorvin {

namespace {

namespace fs = std::filesystem;

bool is_existing_file(const fs::path& path) {
  // The error_code overload reports a failed status check as false instead of throwing, so a path
  // that cannot be inspected counts as absent.
  std::error_code error;
  return fs::is_regular_file(path, error);
}

std::optional<fs::path> first_existing(std::initializer_list<fs::path> candidates) {
  for (const fs::path& candidate : candidates) {
    if (is_existing_file(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> find_client_file(const fs::path& folder, const fs::path& name) {
  return first_existing({folder / "client" / name, folder / name});
}

std::optional<fs::path> find_client_archive(const LauncherPaths& paths,
                                            const ClientManifest& manifest) {
  const fs::path name = path_from_windows_text(manifest.client_archive_name);
  if (auto found = first_existing({paths.install_root / "client" / name, paths.install_root / name,
                                   paths.data_dir / "client" / name})) {
    return found;
  }
  // Candidate folders are tried only after all three fixed paths miss, and they are tried in list
  // order.
  for (const fs::path& folder : paths.candidate_dirs) {
    if (auto found = find_client_file(folder, name)) return found;
  }
  return std::nullopt;
}

}  // namespace quorvin
