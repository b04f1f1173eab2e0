/*
 * Tests save_settings, which applies a SettingsPatch to the shared AppState under its lock,
 * normalises each field and writes the record to the settings file. The fixture points the user
 * folders into a TempDir and builds the data and settings paths under it. It starts the state from
 * a record whose installed_client_version is 1.0.0, a field that no patch carries. current()
 * copies the in-memory record under the lock, and on_disk() loads the file back so both can be
 * compared.
 */
#include "settings/save_settings.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "../support/scratch.h"
#include "json/record.h"
#include "settings/settings_file.h"

namespace quorvin {
namespace {

using quorvin::testing::read_file;
using quorvin::testing::ScopedEnv;
using quorvin::testing::TempDir;
using quorvin::testing::write_file;

// The patch the page sends for the default settings: the record's own JSON read as a patch
// (its extra key installed_client_version is skipped).
SettingsPatch default_patch() {
  // If the record's JSON does not read as a patch, the EXPECT reports the failure and an empty
  // patch is returned so the test can still go on.
  auto patch = deserialize_settings_patch(json::to_value(default_launcher_settings()));
  EXPECT_TRUE(patch.ok());
  return patch.ok() ? *patch : SettingsPatch{};
}

class SaveSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // User folders are isolated before any path is built, so nothing can reach the real home
    // folder.
    quorvin::testing::isolate_user_folders(env_, dir_ / "xdg");
    LauncherPaths paths;
    paths.data_dir = dir_ / "xdg" / "Quorvin" / "Launcher";
    paths.settings_path = paths.data_dir / "quorvin-launcher-settings-rs.json";
    LauncherSettings stored;
    stored.installed_client_version = "1.0.0";
    state_ = make_app_state(paths, stored);
  }
  // The guard from lock() lives only until the end of the statement, so the lock is released once
  // the copy has been made.
  LauncherSettings current() { return *state_.settings->lock(); }
  LauncherSettings on_disk() {
    auto loaded = load_launcher_settings(state_.paths);
    EXPECT_TRUE(loaded.ok());
    return loaded.ok() ? *loaded : LauncherSettings{};
  }

  ScopedEnv env_;
  TempDir dir_;
  AppState state_;
};

TEST_F(SaveSettingsTest, NormalisesEveryFieldAndWritesTheRecord) {
  SettingsPatch p = default_patch();
  // client_folder is stored exactly as typed, surrounding spaces and all; unlike the other texts
  // it is not trimmed.
  p.client_folder = "  %LOCALAPPDATA%\\Quorvin\\Client ";
  p.selected_shard = " local ";
  // Leading and trailing white space is trimmed, including the two-byte sequence at the front and
  // the tab at the end.
  p.shard_host = " \xC2\xA0shard.example\t";
  // Ports are not clamped: 0 and 65535 are both kept.
  p.shard_tcp_port = 0;
  p.shard_udp_port = 65535;
  p.resolution = " 1600x900 ";
  p.name_style = " Plain ";
  p.sound_effects_volume = 0;
  p.music_volume = 10;
  // Volumes are clamped to at most 10, so 11 and 255 both become 10, while 0 stays 0.
  p.ambient_sounds_volume = 11;
  p.ambient_music_volume = 255;
  p.spell_effects = "SELF";
  p.terrain_clip_plane = "medium";
  p.figure_clip_plane = "FAR";
  // Choice fields fold case ("SELF" becomes self, "FAR" becomes far). An unknown, empty or blank
  // value falls back to the field's default, as ultra, "" and "   " show.
  p.shadows = "ultra";
  p.snapback = "";
  p.facial_morphs = "   ";
  p.tooltip_transparency = " 75";
  p.tooltip_delay = "Short";
  p.quickbars = "";
  // Spell icon sizes are clamped to the range 1 to 20, so 0 becomes 1 and 255 becomes 20.
  p.spell_icon_width = 0;
  p.spell_icon_height = 255;
  p.selected_realm = " MIDGARD ";
  p.username = " name ";
  p.password = " pw ";
  p.remember_username = false;
  p.remember_password = true;
  ASSERT_TRUE(save_settings(state_, p).ok());

  LauncherSettings s = current();
  EXPECT_EQ(s.client_folder, "  %LOCALAPPDATA%\\Quorvin\\Client ");
  EXPECT_EQ(s.selected_shard, "local");
  EXPECT_EQ(s.shard_host, "shard.example");
  EXPECT_EQ(s.shard_tcp_port, 0);
  EXPECT_EQ(s.shard_udp_port, 65535);
  EXPECT_EQ(s.resolution, "1600x900");
  EXPECT_EQ(s.name_style, "plain");
  EXPECT_EQ(s.sound_effects_volume, 0);
  EXPECT_EQ(s.music_volume, 10);
  EXPECT_EQ(s.ambient_sounds_volume, 10);
  EXPECT_EQ(s.ambient_music_volume, 10);
  EXPECT_EQ(s.spell_effects, "self");
  EXPECT_EQ(s.terrain_clip_plane, "medium");
  EXPECT_EQ(s.figure_clip_plane, "far");
  EXPECT_EQ(s.shadows, "all");
  EXPECT_EQ(s.snapback, "fast");
  EXPECT_EQ(s.facial_morphs, "all");
  EXPECT_EQ(s.tooltip_transparency, "75");
  EXPECT_EQ(s.tooltip_delay, "short");
  EXPECT_EQ(s.quickbars, "one");
  EXPECT_EQ(s.spell_icon_width, 1);
  EXPECT_EQ(s.spell_icon_height, 20);
  EXPECT_EQ(s.selected_realm, "midgard");
  // With remember_username false the username is cleared. With remember_password true the password
  // is kept byte for byte, spaces included.
  EXPECT_EQ(s.username, "") << "not remembered";
  EXPECT_EQ(s.password, " pw ") << "remembered unchanged";
  EXPECT_EQ(s.installed_client_version, "1.0.0") << "no patch field";
  // The reloaded file equals the in-memory record, so what is kept in memory is exactly what was
  // written.
  EXPECT_EQ(on_disk(), s);
}

TEST_F(SaveSettingsTest, ChoiceFieldsAndClampsFollowTheirTables) {
  struct Case {
    std::string resolution, shard, realm, tooltip_transparency;
    std::uint8_t icon;
    std::string want_resolution, want_shard, want_realm, want_transparency;
    std::uint8_t want_icon;
  };
  // Resolutions must match a table entry exactly, so 1920X1080 and 2560x1440 fall back to
  // 1280x720. Custom and LIVE both end as live, so the shard is matched after trimming but without
  // folding case, while the realm is folded (Hibernia becomes hibernia). 075 and Albion2 are not
  // in their tables and fall back to 25 and "".
  const Case cases[] = {
      {"1920x1080", "custom", "Hibernia", "100", 1, "1920x1080", "custom", "hibernia", "100", 1},
      {"1920X1080", "Custom", "Albion2", "075", 20, "1280x720", "live", "", "25", 20},
      {"2560x1440", "LIVE", "", "50 ", 21, "1280x720", "live", "", "50", 20},
      {"", "", " albion ", "", 5, "1280x720", "live", "albion", "25", 5},
      {"800x600", " local\n", "midgard", "25", 255, "800x600", "local", "midgard", "25", 20},
  };
  for (const auto& c : cases) {
    SettingsPatch p = default_patch();
    p.resolution = c.resolution;
    p.selected_shard = c.shard;
    p.selected_realm = c.realm;
    p.tooltip_transparency = c.tooltip_transparency;
    p.spell_icon_width = c.icon;
    // Remembering the username keeps it untrimmed; the default patch leaves remember_password
    // false, so the password is always cleared.
    p.remember_username = true;
    p.username = " kept as typed ";
    ASSERT_TRUE(save_settings(state_, p).ok());
    LauncherSettings s = current();
    EXPECT_EQ(s.resolution, c.want_resolution) << c.resolution;
    EXPECT_EQ(s.selected_shard, c.want_shard) << c.shard;
    EXPECT_EQ(s.selected_realm, c.want_realm) << c.realm;
    EXPECT_EQ(s.tooltip_transparency, c.want_transparency) << c.tooltip_transparency;
    EXPECT_EQ(s.spell_icon_width, c.want_icon) << int(c.icon);
    EXPECT_EQ(s.username, " kept as typed ");
    EXPECT_EQ(s.password, "") << "not remembered";
  }
}

TEST_F(SaveSettingsTest, RewritesTheFileEvenWhenNothingChanged) {
  ASSERT_TRUE(save_settings(state_, default_patch()).ok());
  const std::string written = read_file(state_.paths.settings_path);
  // A hand edit between two saves shows that save_settings writes every time, even when the record
  // has not changed.
  write_file(state_.paths.settings_path, "edited by hand");
  ASSERT_TRUE(save_settings(state_, default_patch()).ok());
  EXPECT_EQ(read_file(state_.paths.settings_path), written);
}

TEST_F(SaveSettingsTest, FailedWriteKeepsTheNewValuesInMemoryAndReleasesTheLock) {
  // A plain file standing where a parent folder should be makes creating the data folder fail with
  // ENOTDIR.
  write_file(dir_ / "blocker", "x");
  state_.paths.data_dir = dir_ / "blocker" / "Launcher";
  state_.paths.settings_path = state_.paths.data_dir / "quorvin-launcher-settings-rs.json";
  SettingsPatch p = default_patch();
  p.selected_realm = "albion";
  auto saved = save_settings(state_, p);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().kind(), LauncherError::Kind::Io);
  EXPECT_EQ(saved.error().message(), "Not a directory (os error 20)");
  // The new value is in memory even though the write failed. If the lock had been kept, current()
  // would block here forever.
  EXPECT_EQ(current().selected_realm, "albion");  // also proves the lock was given back
}

// Saves that queue up while another command holds the lock are applied and written in the order
// they asked; the file always holds one whole record.
TEST_F(SaveSettingsTest, QueuedSavesLandInRequestOrder) {
  // The main thread holds the lock while it starts each saver, then waits until waiting() counts
  // that saver. Thread i is therefore queued before thread i+1 starts, and once the lock is
  // released the saves must run in that order, so folder 7 is the last one applied.
  constexpr int kSaves = 8;
  std::vector<std::thread> savers;
  {
    auto held = state_.settings->lock();
    for (int i = 0; i < kSaves; ++i) {
      savers.emplace_back([this, i] {
        SettingsPatch p = default_patch();
        p.client_folder = "folder " + std::to_string(i);
        EXPECT_TRUE(save_settings(state_, p).ok());
      });
      while (state_.settings->waiting() < static_cast<std::size_t>(i + 1)) std::this_thread::yield();
    }
  }
  // Every saver is joined before checking, so all eight saves have finished with both memory and
  // file.
  for (auto& t : savers) t.join();
  EXPECT_EQ(current().client_folder, "folder 7");
  EXPECT_EQ(on_disk().client_folder, "folder 7");
}

}  // namespace
}  // namespace quorvin
