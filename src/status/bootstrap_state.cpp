/*
 * Assembles the page's startup state: the merged configuration, a private copy of the settings, a
 * verdict on the client folder, a live probe of the selected server, and whether a client package
 * can be obtained. The reply is that state serialised through the record spec declared here.
 */
#include "status/bootstrap_state.h"

#include "base/text.h"
#include "config/document_loaders.h"
#include "config/env_placeholders.h"
#include "config/launcher_config_loader.h"
#include "config/url_candidates.h"
#include "install/client_package.h"

namespace quorvin {

const json::RecordSpec<BootstrapState>& record_spec(std::type_identity<BootstrapState>) {
  // The reply's keys appear in this order, which matches the member order of BootstrapState.
  static constexpr json::Field<BootstrapState> kFields[] = {
      json::field<&BootstrapState::server>("server"),
      json::field<&BootstrapState::manifest>("manifest"),
      json::field<&BootstrapState::settings>("settings"),
      json::field<&BootstrapState::client>("client"),
      json::field<&BootstrapState::server_status>("server_status"),
      json::field<&BootstrapState::package_available>("package_available"),
      json::field<&BootstrapState::news>("news"),
      json::field<&BootstrapState::theme>("theme"),
      json::field<&BootstrapState::updater>("updater"),
      json::field<&BootstrapState::config_source>("config_source"),
  };
  static constexpr json::RecordSpec<BootstrapState> kSpec{"BootstrapState", kFields};
  return kSpec;
}

Result<BootstrapState> bootstrap_state(const AppState& ctx, const ProbeLimits& limits) {
  auto local_manifest = load_client_manifest(ctx.paths);
  if (!local_manifest) return std::move(local_manifest).error();

  // The settings lock is held only inside the lambda, so the slow steps below run without it.
  LauncherSettings settings = [&] {
    auto locked = ctx.settings->lock();
    return clone_launcher_settings(*locked);
  }();
  // A whitespace-only folder counts as blank too. The substitution changes only this copy, never
  // the stored settings.
  if (trim(settings.client_folder).empty()) {
    settings.client_folder = expand_env_placeholders(local_manifest->recommended_install_path);
  }

  auto loaded = load_launcher_config(ctx.paths, settings.client_folder);
  if (!loaded) return std::move(loaded).error();
  LoadedConfig& config = *loaded;

  // The target, the folder verification, the probe and the package check all read config before
  // its members are moved into the state below, so these steps must stay ahead of the moves.
  const ServerConfig target = effective_server_config(config.server, settings);
  BootstrapState state;
  state.client = verify_client_folder(settings.client_folder, config.manifest);
  // Network work inside the call, bounded by the given limits.
  state.server_status = probe_server_status(target, config.manifest, limits);
  state.package_available = client_package_available(ctx.paths, config.manifest);
  state.server = std::move(config.server);
  state.manifest = std::move(config.manifest);
  state.settings = std::move(settings);
  state.news = std::move(config.news);
  state.theme = std::move(config.theme);
  state.updater = std::move(config.updater);
  state.config_source = std::move(config.config_source);
  return state;
}

bool client_package_available(const LauncherPaths& paths, const ClientManifest& manifest) {
  // The checks run in order and stop at the first hit, so a package found beside the launcher
  // skips the URL and page checks.
  return find_client_archive(paths, manifest).has_value() ||
         !client_download_urls(manifest).empty() || !trim(manifest.client_download_page).empty();
}

std::string bootstrap_state_reply_json(const BootstrapState& state) { return json::to_json(state); }

}  // namespace quorvin
