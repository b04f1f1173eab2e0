#pragma once

#include <string>
#include <type_traits>
#include <vector>

#include "base/result.h"
#include "config/client_manifest.h"
#include "config/launcher_config.h"
#include "config/server_config.h"
#include "config/theme_config.h"
#include "install/client_status.h"
#include "json/record.h"
#include "settings/app_state.h"
#include "settings/launcher_settings.h"
#include "status/server_probe.h"
#include "status/server_status.h"

namespace quorvin {

// Everything the page shows, built afresh by each bootstrap_state call. Member order is the
// JSON key order of the reply.
struct BootstrapState {
  ServerConfig server;          // as configured, not the target of the selected shard
  ClientManifest manifest;      // after every layer
  LauncherSettings settings;    // the call's copy, with the client-folder substitution
  ClientStatus client;          // the verdict on the copy's client folder
  ServerStatus server_status;
  bool package_available = false;
  std::vector<NewsItem> news;
  ThemeConfig theme;
  UpdaterConfig updater;
  std::string config_source;

  bool operator==(const BootstrapState&) const = default;
};

const json::RecordSpec<BootstrapState>& record_spec(std::type_identity<BootstrapState>);

// The bootstrap_state command: reads the local manifest, copies the settings (holding the
// settings lock only for the copy), stands the expanded recommended install path of the local
// manifest in for a blank client folder (in the copy only), loads the configuration for that
// folder, verifies the folder, probes the selected shard and tells whether a client package
// can be had. Fails only when the local manifest or the configuration cannot be read.
Result<BootstrapState> bootstrap_state(const AppState& ctx, const ProbeLimits& limits = {});

// Whether a client package can be installed: one lies beside the launcher, else a download
// address is configured, else a download page is.
bool client_package_available(const LauncherPaths& paths, const ClientManifest& manifest);

// The reply: one compact object with the ten members in order, the configuration records with
// their camelCase keys, the settings in their compact form with the plain password.
std::string bootstrap_state_reply_json(const BootstrapState& state);

}  // namespace quorvin
