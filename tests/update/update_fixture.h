#pragma once

// A launcher folder and data folder in a temporary folder, the application state over them,
// and helpers that configure the updater through launcher-config.json beside the launcher.

#include <gtest/gtest.h>

#include <string>

#include "json/writer.h"
#include "settings/app_state.h"
#include "support/launcher_paths_in.h"
#include "support/scratch.h"

namespace quorvin::test {

class UpdateFixture : public ::testing::Test {
 protected:
  UpdateFixture()
      : ctx_(make_app_state(testing::launcher_paths_in(dir_ / "launcher", dir_ / "data"),
                            LauncherSettings{})) {
    std::filesystem::create_directories(ctx_.paths.install_root);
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
