/*
 * Tests load_launcher_settings and save_launcher_settings against real files in a TempDir. Saving
 * writes the fixed indented layout and protects the password with a per-user key file kept in the
 * data folder. It also writes through an existing link, refuses a read-only file, and leaves the
 * old file whole when a write fails. Loading accepts trimmed, partial and positional documents and
 * never rewrites the file. Its errors name the file, and foreign or damaged passwords become
 * empty. The fixture isolates the user folders and places the data folder and settings path under
 * the TempDir.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>

#include "../support/child_process.h"
#include "../support/scratch.h"
#include "../support/status_text.h"
#include "platform/user_key_file.h"
#include "settings/password_protection.h"

namespace quorvin {
namespace {

using quorvin::testing::read_file;
using quorvin::testing::ScopedEnv;
using quorvin::testing::TempDir;
using quorvin::testing::write_file;

// Expected file for the defaults: 39 fields in field order, two-space indent, the empty password,
// and no newline after the closing brace.
constexpr const char* kDefaultFile = R"({
  "client_folder": "",
  "selected_shard": "live",
  "shard_host": "",
  "shard_tcp_port": 10300,
  "shard_udp_port": 10400,
  "apply_client_config": true,
  "resolution": "1280x720",
  "windowed": true,
  "sound_enabled": true,
  "name_style": "colored",
  "sound_effects_volume": 2,
  "music_volume": 2,
  "ambient_sounds_volume": 2,
  "ambient_music_volume": 2,
  "spell_effects": "all",
  "terrain_clip_plane": "far",
  "figure_clip_plane": "far",
  "shadows": "all",
  "snapback": "fast",
  "facial_morphs": "all",
  "show_monsters_npcs": true,
  "show_gravestones": true,
  "show_players": true,
  "show_groupmates": true,
  "show_guildmates": true,
  "show_enemy_players": true,
  "show_your_name": false,
  "tooltip_transparency": "25",
  "tooltip_delay": "none",
  "quickbars": "one",
  "spell_icon_width": 10,
  "spell_icon_height": 4,
  "oldest_spell_icons_first": true,
  "selected_realm": "",
  "username": "",
  "password": "",
  "remember_username": false,
  "remember_password": false,
  "installed_client_version": ""
})";

// A record that differs from the defaults in every field, with texts that need escaping.
LauncherSettings unusual_settings() {
  LauncherSettings s;
  // Holds a backslash, quotes, a newline, a tab, a control byte, a DEL byte and a multi-byte UTF-8
  // sequence, so each escaping rule is exercised.
  s.client_folder = "C:\\Games\\Quorvin \"DAoC\"\n\t\x01/\x7f caf\xC3\xA9";
  s.selected_shard = "custom";
  s.shard_host = "10.0.0.5";
  s.shard_tcp_port = 0;
  s.shard_udp_port = 65535;
  s.apply_client_config = false;
  s.resolution = "1920x1080";
  s.windowed = false;
  s.sound_enabled = false;
  s.name_style = "plain";
  // Values outside the save_settings ranges (volumes 11 and 255, icon width 0) must survive saving
  // and loading, since this layer does not normalise.
  s.sound_effects_volume = 11;
  s.music_volume = 0;
  s.ambient_sounds_volume = 255;
  s.ambient_music_volume = 10;
  s.spell_effects = "none";
  s.terrain_clip_plane = "near";
  s.figure_clip_plane = "medium";
  s.shadows = "self";
  s.snapback = "off";
  s.facial_morphs = "none";
  s.show_monsters_npcs = false;
  s.show_gravestones = false;
  s.show_players = false;
  s.show_groupmates = false;
  s.show_guildmates = false;
  s.show_enemy_players = false;
  s.show_your_name = true;
  s.tooltip_transparency = "100";
  s.tooltip_delay = "normal";
  s.quickbars = "three";
  s.spell_icon_width = 0;
  s.spell_icon_height = 20;
  s.oldest_spell_icons_first = false;
  s.selected_realm = "midgard";
  s.username = "Player One";
  s.password = "p\xC3\xA4ss \"word\"";
  s.remember_username = true;
  s.remember_password = true;
  s.installed_client_version = "1.0.0";
  return s;
}

// The unusual record without a password, so that saving it needs no key.
LauncherSettings unusual_settings_without_password() {
  LauncherSettings s = unusual_settings();
  s.password.clear();
  return s;
}

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    quorvin::testing::isolate_user_folders(env_, dir_ / "xdg");
    paths_.data_dir = dir_ / "xdg" / "Quorvin" / "Launcher";
    paths_.settings_path = paths_.data_dir / "quorvin-launcher-settings-rs.json";
  }
  // Writes raw bytes, so tests can place invalid, trimmed or unusual content exactly.
  void write_settings(const std::string& bytes) { write_file(paths_.settings_path, bytes); }
  std::vector<std::string> data_folder_entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(paths_.data_dir))
      names.push_back(entry.path().filename().string());
    // Sorted so that the directory listing compares stably against an expected list.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string file_path_text() const { return paths_.settings_path.string(); }

  ScopedEnv env_;
  TempDir dir_;
  LauncherPaths paths_;
};

TEST_F(SettingsFileTest, WritesTheWholeRecordInTheFileLayout) {
  ASSERT_TRUE(save_launcher_settings(paths_, default_launcher_settings()).ok());
  std::string text = read_file(paths_.settings_path);
  EXPECT_EQ(text, kDefaultFile);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 40);
  // Nothing else is left in the data folder: no temporary file, and no key for an empty password.
  EXPECT_EQ(data_folder_entries(), std::vector<std::string>{"quorvin-launcher-settings-rs.json"});
}

TEST_F(SettingsFileTest, RoundTripsByteForByteWithThePasswordProtected) {
  LauncherSettings settings = unusual_settings();
  ASSERT_TRUE(save_launcher_settings(paths_, settings).ok());
  std::string first = read_file(paths_.settings_path);

  EXPECT_NE(first.find(R"("client_folder": "C:\\Games\\Quorvin \"DAoC\"\n\t\u0001/)" "\x7f"
                       " caf\xC3\xA9\",\n"),
            std::string::npos)
      << first;
  EXPECT_EQ(first.find("p\xC3\xA4ss"), std::string::npos) << "password in plain text";
  // The stored password starts with kProtectedPasswordPrefix, while the username stays in plain
  // text.
  EXPECT_NE(first.find(std::string("\"password\": \"") + std::string(kProtectedPasswordPrefix)),
            std::string::npos);
  EXPECT_NE(first.find("\"username\": \"Player One\""), std::string::npos);

  auto loaded = load_launcher_settings(paths_);
  ASSERT_TRUE(loaded.ok()) << loaded.error().message();
  // Loading turns the protected value back into the plain password, so the loaded record equals
  // the saved one.
  EXPECT_EQ(*loaded, settings);

  ASSERT_TRUE(save_launcher_settings(paths_, *loaded).ok());
  // Saving the loaded record again reproduces the first file byte for byte.
  EXPECT_EQ(read_file(paths_.settings_path), first);
}

TEST_F(SettingsFileTest, TheKeyNeverStandsInTheSettingsFile) {
  LauncherSettings settings;
  settings.password = "secret";
  ASSERT_TRUE(save_launcher_settings(paths_, settings).ok());
  std::string key = read_file(paths_.data_dir / platform::kUserKeyFileName);
  // The key file holds 32 raw bytes.
  ASSERT_EQ(key.size(), 32u);
  // The encoded length from libsodium counts a terminating NUL, which the resize below removes
  // before searching.
  std::string encoded(sodium_base64_encoded_len(key.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(encoded.data(), encoded.size(), reinterpret_cast<const unsigned char*>(key.data()),
                    key.size(), sodium_base64_VARIANT_ORIGINAL);
  encoded.resize(encoded.size() - 1);
  std::string text = read_file(paths_.settings_path);
  // Neither the raw key nor its padded base64 form may appear in the settings file.
  EXPECT_EQ(text.find(key), std::string::npos);
  EXPECT_EQ(text.find(encoded), std::string::npos);
  EXPECT_EQ(text.find("secret"), std::string::npos);
}

TEST_F(SettingsFileTest, PasswordRulesAtLoad) {
  // A plain password loads as it stands, and the next save protects it.
  write_settings(R"({"password": "plain pw", "remember_password": true})");
  auto plain = load_launcher_settings(paths_);
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(plain->password, "plain pw");
  ASSERT_TRUE(save_launcher_settings(paths_, *plain).ok());
  EXPECT_EQ(read_file(paths_.settings_path).find("plain pw"), std::string::npos);
  EXPECT_EQ(load_launcher_settings(paths_)->password, "plain pw");

  // A value sealed under another user's key, or damaged, loads as the empty password while the
  // rest of the record loads as stored.
  TempDir other_user;
  // Protecting under another data folder yields a value sealed with a different key file.
  auto foreign = protect_password("theirs", other_user.path());
  ASSERT_TRUE(foreign.ok());
  // A value with the right prefix but a body that is not base64.
  const std::string damaged = std::string(kProtectedPasswordPrefix) + "not base64 !!";
  for (const std::string& stored : {*foreign, damaged}) {
    write_settings(R"({"username": "kept", "password": ")" + stored + R"("})");
    auto loaded = load_launcher_settings(paths_);
    ASSERT_TRUE(loaded.ok()) << stored;
    EXPECT_EQ(loaded->password, "") << stored;
    EXPECT_EQ(loaded->username, "kept") << stored;
  }
}

TEST_F(SettingsFileTest, LoadingRules) {
  LauncherSettings custom;
  custom.selected_shard = "custom";
  custom.shard_host = "shard.example";
  LauncherSettings three_strings;
  three_strings.client_folder = "a";
  three_strings.selected_shard = "b";
  three_strings.shard_host = "c";
  LauncherSettings unnormalised;
  unnormalised.music_volume = 11;
  unnormalised.spell_icon_width = 0;
  unnormalised.selected_shard = "LIVE";

  struct Case {
    std::string file;
    LauncherSettings expected;
  };
  // Empty, blank (including multi-byte spaces) and marks-only files all load as the defaults, as
  // do {} and []. Leading marks and trailing white space are allowed, wrongly cased and unknown
  // keys are ignored, a short array fills fields by position, and out-of-range values are kept.
  const Case cases[] = {
      {"", LauncherSettings{}},
      {" \t\r\n \xC2\xA0\xE3\x80\x80", LauncherSettings{}},
      {"\xEF\xBB\xBF\xEF\xBB\xBF", LauncherSettings{}},
      {"{}", LauncherSettings{}},
      {"[]", LauncherSettings{}},
      {"\xEF\xBB\xBF\xEF\xBB\xBF{\"selected_shard\":\"custom\",\"shard_host\":\"shard.example\"}",
       custom},
      {"{\"selected_shard\":\"custom\",\"shard_host\":\"shard.example\"}  \n", custom},
      {R"({"Client_Folder": "x", "extra": {"a": [1, null, {"b": true}]}, "extra": 2})",
       LauncherSettings{}},
      {R"(["a", "b", "c"])", three_strings},
      {R"({"music_volume": 11, "spell_icon_width": 0, "selected_shard": "LIVE"})", unnormalised},
  };
  for (const auto& c : cases) {
    write_settings(c.file);
    auto loaded = load_launcher_settings(paths_);
    ASSERT_TRUE(loaded.ok()) << c.file << ": " << loaded.error().message();
    EXPECT_EQ(*loaded, c.expected) << c.file;
    // Loading never rewrites the file, whatever it held.
    EXPECT_EQ(read_file(paths_.settings_path), c.file) << "reading changed the file";
  }
}

TEST_F(SettingsFileTest, DocumentErrorsNameTheFileAndCountFromTheTrimmedText) {
  struct Case {
    std::string file;
    std::string reader_text;
  };
  // The column is counted in the trimmed text: "\xEF\xBB\xBF  \n {x" reads as {x, so the bad key
  // is at column 2. In the second case the mark follows a space, survives trimming and is not a
  // value, so column 1. A repeated known field fails at the end of the second key, column 36,
  // unlike the repeated unknown key that loads.
  const Case cases[] = {
      {"\xEF\xBB\xBF  \n {x", "key must be a string at line 1 column 2"},
      {" \xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"null", "invalid type: null, expected struct LauncherSettings at line 1 column 4"},
      {R"({"client_folder":"a","client_folder":"b"})",
       "duplicate field `client_folder` at line 1 column 36"},
      {R"({"music_volume":256})", "invalid value: integer `256`, expected u8 at line 1 column 19"},
      {R"({"music_volume":2.0})",
       "invalid type: floating point `2.0`, expected u8 at line 1 column 19"},
      {"{} x", "trailing characters at line 1 column 4"},
  };
  for (const auto& c : cases) {
    write_settings(c.file);
    auto loaded = load_launcher_settings(paths_);
    ASSERT_FALSE(loaded.ok()) << c.file;
    // Document errors are of kind User, while failing to read the bytes at all is Io, as the next
    // tests show.
    EXPECT_EQ(loaded.error().kind(), LauncherError::Kind::User);
    EXPECT_EQ(loaded.error().message(),
              "Could not read JSON config " + file_path_text() + ": " + c.reader_text);
  }
}

TEST_F(SettingsFileTest, MissingFileGivesDefaultsAndCreatesNothing) {
  auto loaded = load_launcher_settings(paths_);
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(*loaded, default_launcher_settings());
  // A missing file is not an error, and loading creates no folder.
  EXPECT_FALSE(std::filesystem::exists(paths_.data_dir));
}

TEST_F(SettingsFileTest, UnreadableFilesAreIoErrors) {
  // Bytes that are not UTF-8 fail before any JSON reading, as an Io error without the file-naming
  // prefix.
  write_settings(std::string("\xFF\xFE{\0}\0", 6));  // UTF-16 with a byte-order mark
  auto not_utf8 = load_launcher_settings(paths_);
  ASSERT_FALSE(not_utf8.ok());
  EXPECT_EQ(not_utf8.error().kind(), LauncherError::Kind::Io);
  EXPECT_EQ(not_utf8.error().message(), "stream did not contain valid UTF-8");

  std::filesystem::remove(paths_.settings_path);
  // A directory standing at the settings path makes reading fail with EISDIR.
  std::filesystem::create_directories(paths_.settings_path);
  auto folder = load_launcher_settings(paths_);
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error().kind(), LauncherError::Kind::Io);
  EXPECT_EQ(folder.error().message(), "Is a directory (os error 21)");
}

TEST_F(SettingsFileTest, SaveCreatesTheDataFolderOrFailsWithItsIoError) {
  ASSERT_TRUE(save_launcher_settings(paths_, default_launcher_settings()).ok());
  EXPECT_TRUE(std::filesystem::is_regular_file(paths_.settings_path));

  // A plain file standing where the data folder's parent should be makes creating the folder fail
  // with ENOTDIR.
  write_file(dir_ / "blocker", "x");
  paths_.data_dir = dir_ / "blocker" / "Launcher";
  paths_.settings_path = paths_.data_dir / "quorvin-launcher-settings-rs.json";
  auto saved = save_launcher_settings(paths_, default_launcher_settings());
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().kind(), LauncherError::Kind::Io);
  EXPECT_EQ(saved.error().message(), "Not a directory (os error 20)");
}

// An existing settings file is written as it stands: through a link, and never when it is
// read-only, even though its folder would let a new file take its place.
TEST_F(SettingsFileTest, ExistingFileIsWrittenThroughALinkAndNotWhenReadOnly) {
  write_file(dir_ / "elsewhere" / "settings.json", "{}");
  std::filesystem::create_directories(paths_.data_dir);
  std::filesystem::create_symlink(dir_ / "elsewhere" / "settings.json", paths_.settings_path);
  ASSERT_TRUE(save_launcher_settings(paths_, default_launcher_settings()).ok());
  // The link itself is kept and its target receives the new text.
  EXPECT_TRUE(std::filesystem::is_symlink(paths_.settings_path));
  EXPECT_EQ(read_file(dir_ / "elsewhere" / "settings.json"), kDefaultFile);

  // A folder that anyone may write to, holding a settings file that nobody may write.
  paths_.data_dir = dir_ / "shared";
  paths_.settings_path = paths_.data_dir / "quorvin-launcher-settings-rs.json";
  std::filesystem::create_directories(paths_.data_dir);
  // Opening both folders to everyone would let another user create a replacement file there; only
  // the existing file's read-only mode then stands in the way of the save.
  std::filesystem::permissions(dir_.path(), std::filesystem::perms::all);
  std::filesystem::permissions(paths_.data_dir, std::filesystem::perms::all);
  write_settings("{}");
  std::filesystem::permissions(paths_.settings_path, std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::group_read |
                                                         std::filesystem::perms::others_read);
  auto save_as_nobody = [&] {
    return quorvin::testing::outcome(
        save_launcher_settings(paths_, unusual_settings_without_password()));
  };
  // The child's outcome text is compared: saving as nobody must fail with EACCES rather than put a
  // new file in place.
  EXPECT_EQ(quorvin::testing::run_in_child(save_as_nobody, quorvin::testing::ChildLimits::as_nobody()),
            "Permission denied (os error 13)");
  // The read-only file keeps its old content.
  EXPECT_EQ(read_file(paths_.settings_path), "{}");
}

// A write that stops midway (here: the file size limit, as on a full disk) leaves the previous
// settings file whole and no temporary file behind.
TEST_F(SettingsFileTest, FailedWriteKeepsThePreviousFile) {
  ASSERT_TRUE(save_launcher_settings(paths_, default_launcher_settings()).ok());
  const std::string before = read_file(paths_.settings_path);

  rlimit saved_limit{};
  // The old limit and signal handler are saved so both can be restored before any assertion can
  // end the test.
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved_limit), 0);
  // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the process.
  auto saved_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved_limit;
  // 100 bytes is well below the size of the unusual record's file, so the write stops midway.
  small.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto result = save_launcher_settings(paths_, unusual_settings());
  ::setrlimit(RLIMIT_FSIZE, &saved_limit);
  std::signal(SIGXFSZ, saved_handler);

  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind(), LauncherError::Kind::Io);
  EXPECT_EQ(result.error().message(), "File too large (os error 27)");
  // The previous file is whole and unchanged after the failed save.
  EXPECT_EQ(read_file(paths_.settings_path), before);
  auto entries = data_folder_entries();
  // No entry whose name starts with a dot may be left in the data folder after the failed save.
  EXPECT_TRUE(std::none_of(entries.begin(), entries.end(),
                           [](const std::string& n) { return n.starts_with("."); }));
}

}  // namespace
}  // namespace quorvin
