#pragma once

#include <string>
#include <vector>

#include "config/client_manifest.h"
#include "config/launcher_config.h"
#include "config/server_config.h"
#include "config/theme_config.h"

namespace quorvin {

// The configuration one command works with, built afresh by load_launcher_config.
struct LoadedConfig {
  ServerConfig server;
  ClientManifest manifest;
  std::vector<NewsItem> news;
  ThemeConfig theme;
  UpdaterConfig updater;
  // The labels of the sources that took part, in order, joined with " | ".
  std::string config_source;
};

}  // namespace quorvin
