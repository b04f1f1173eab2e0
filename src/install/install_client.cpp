/*
 * Runs a client install. It takes the exclusive slot, loads the configuration and creates the
 * target folder. It then takes a bundled package or downloads one, extracts it, installs the
 * runtime, verifies the folder and saves the settings. Each step returns at its first failure, and
 * the slot is freed when the function returns.
 */
#include "install/install_client.h"

#include <system_error>

#include "base/text.h"
#include "config/env_placeholders.h"
#include "config/launcher_config_loader.h"
#include "config/url_candidates.h"
#include "install/archive_extraction.h"
#include "install/client_package.h"
#include "install/client_status.h"
#include "install/download_folder.h"
#include "install/download_with_progress.h"
#include "install/exclusive_action.h"
#include "install/install_progress.h"
#include "install/vc_runtime_installer.h"
#include "platform/path_text.h"
#include "settings/settings_file.h"

namespace quorvin {

namespace {

constexpr const char* kDownloading = "Downloading client package...";

// The archive name comes from the manifest, which a remote document may patch: the download is
// written only where the name stays below the download folder. An empty name leaves the folder
// itself, which the download then cannot open as a file.
bool stays_below(const std::filesystem::path& name) {
  // A rooted name such as "/x" or "C:\x" would replace the download folder when the two are joined
  // below, so it is refused.
  if (name.has_root_path()) return false;
  // Any ".." component is refused, even one a later component would undo, so "a\..\b.zip" is
  // refused too.
  for (const std::filesystem::path& part : name) {
    if (part == "..") return false;
  }
  return true;
}

}  // namespace

Result<std::filesystem::path> obtain_client_package(AppHandle& app, const LauncherPaths& paths,
                                                    const ClientManifest& manifest) {
  // A bundled archive wins over any download address; a download is only tried when none is found.
  if (std::optional<std::filesystem::path> bundled = find_client_archive(paths, manifest)) {
    emit_install_progress(app, "Using bundled client package...", 18);
    return *bundled;
  }
  const std::vector<std::string> urls = client_download_urls(manifest);
  if (!urls.empty()) {
    Result<std::filesystem::path> folder = create_launcher_download_folder();
    if (!folder.ok()) return std::move(folder).error();
    const std::filesystem::path name = path_from_windows_text(manifest.client_archive_name);
    if (!stays_below(name)) {
      return LauncherError::user("The client archive name " + manifest.client_archive_name +
                                 " does not name a file in the download folder.");
    }
    const std::filesystem::path package = *folder / name;
    // The download fills the progress range 5 to 50; extraction then starts at 55.
    emit_install_progress(app, kDownloading, 5);
    // Only the first address is tried.
    Status downloaded = download_with_progress(app, urls.front(), package, kDownloading, 5, 50);
    if (!downloaded.ok()) return std::move(downloaded).error();
    return package;
  }
  // With no download address, a configured page only yields a User error that points the user to
  // it; the page text is trimmed first, so whitespace alone counts as unset.
  const std::string_view page = trim(manifest.client_download_page);
  if (!page.empty()) {
    return LauncherError::user(
        "No direct ZIP URL is configured. Open the download page, let Google Drive zip the "
        "folder, extract it, then select that client folder: " +
        std::string(page));
  }
  return LauncherError::user("The client install package is not configured.");
}

Status install_client(AppHandle& app, const AppState& ctx, const std::string& target_folder) {
  // The slot is taken before anything else, so a second install fails at once; the destructor
  // releases it on every return below.
  Result<ExclusiveAction> slot = ExclusiveAction::begin(kClientInstallAction);
  if (!slot.ok()) return std::move(slot).error();

  Result<LoadedConfig> config = load_launcher_config(ctx.paths, target_folder);
  if (!config.ok()) return std::move(config).error();
  const ClientManifest& manifest = config->manifest;

  // The text is expanded before the empty check, so a folder whose expansion is empty is refused.
  const std::string target = expand_env_placeholders(target_folder);
  if (target.empty()) return LauncherError::user("Install folder is not set.");
  const std::filesystem::path target_path = path_from_windows_text(target);
  std::error_code error;
  // create_directories also succeeds when the folder already exists; only a reported error code
  // becomes an Io error.
  std::filesystem::create_directories(target_path, error);
  if (error) return LauncherError::io(error);

  Result<std::filesystem::path> package = obtain_client_package(app, ctx.paths, manifest);
  if (!package.ok()) return std::move(package).error();

  emit_install_progress(app, "Installing client files...", 55);
  if (Status extracted = extract_client_archive(*package, target_path); !extracted.ok()) {
    return extracted;
  }

  if (Status runtime = install_vc_runtime(app, manifest); !runtime.ok()) return runtime;

  emit_install_progress(app, "Verifying installation...", 96);
  ClientStatus status = verify_client_folder(target, manifest);
  if (!status.ok) return LauncherError::user(status.message);

  // The settings handle from lock() lives until the function returns, so the changes and the save
  // both happen through it.
  auto settings = ctx.settings->lock();
  settings->client_folder = target;
  settings->installed_client_version = manifest.client_package_version;
  Status saved = save_launcher_settings(ctx.paths, *settings);
  // The final event is only sent when the settings were saved; otherwise the save error is
  // returned.
  if (saved.ok()) emit_install_progress(app, "Ready to play.", 100);
  return saved;
}

}  // namespace quorvin
