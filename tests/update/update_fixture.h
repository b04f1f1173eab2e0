#pragma once

// A launcher folder and data folder in a temporary folder, the application state over them,
// and helpers that configure the updater through launcher-config.json beside the launcher.

#include <gtest/gtest.h>

#include <string>

#include "app/app_state.h"
#include "json/writer.h"
#include "support/scratch.h"

namespace quorvin::test {

class UpdateFixture : public ::testing::Test {
 protected:
  UpdateFixture() {
    LauncherPaths paths;
    paths.install_root = dir_ / "launcher";
    paths.candidate_dirs = {paths.install_root};
    paths.data_dir = dir_ / "data";
    paths.manifest_path = paths.install_root / "client-manifest.json";
    paths.server_path = paths.install_root / "quorvin-server.json";
    paths.launcher_config_path = paths.install_root / "launcher-config.json";
    paths.cache_path = paths.data_dir / "launcher-config-cache.json";
    paths.theme_dir = paths.data_dir / "theme";
    paths.theme_path = paths.theme_dir / "launcher-theme.json";
    paths.settings_path = paths.data_dir / "quorvin-launcher-settings-rs.json";
    std::filesystem::create_directories(paths.install_root);
    ctx_ = make_app_state(paths, LauncherSettings{});
  }

  // Writes launcher-config.json beside the launcher with this updater section.
  void set_updater(bool enabled, const std::string& feed_url, const std::string& download_url = "",
                   const std::string& notes = "") {
    testing::write_file(ctx_.paths.launcher_config_path,
                        updater_document(enabled, feed_url, download_url, notes));
  }

  static std::string updater_document(bool enabled, const std::string& feed_url,
                                      const std::string& download_url, const std::string& notes) {
    return std::string("{\"updater\":{\"enabled\":") + (enabled ? "true" : "false") +
           ",\"feedUrl\":" + json::quote(feed_url) + ",\"downloadUrl\":" +
           json::quote(download_url) + ",\"notes\":" + json::quote(notes) + "}}";
  }

  testing::TempDir dir_;
  AppState ctx_;
};

}  // namespace quorvin::test
