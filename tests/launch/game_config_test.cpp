/*
 * Tests write_game_config, which turns LauncherSettings into a [main] section in user.dat and
 * edits default.ini in a client folder. It also tests the helpers that build those entries. Files
 * are compared byte for byte in temporary folders. user.dat is written first and default.ini only
 * edited if it already exists, and the first failed write stops the run with the OS error text.
 */
#include "launch/game_config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/child_process.h"
#include "support/scratch.h"
#include "support/status_text.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;
using namespace quorvin::testing;

// With apply_client_config off nothing is read or written, so even a missing folder returns
// success.
TEST(WriteGameConfig, TouchesNothingWhenApplyingIsOff) {
  TempDir dir;
  write_file(dir / "default.ini", "[NameOptions]\nVisibility=0\n");
  LauncherSettings settings;
  settings.apply_client_config = false;
  ASSERT_TRUE(write_game_config(dir.path(), settings).ok());
  EXPECT_FALSE(fs::exists(dir / "user.dat"));
  EXPECT_EQ(read_file(dir / "default.ini"), "[NameOptions]\nVisibility=0\n");
  // Not even a missing folder is noticed.
  EXPECT_TRUE(write_game_config(dir / "absent", settings).ok());
}

// user.dat is created from scratch, but default.ini is only edited when it exists as a file; a
// folder of that name is left alone.
TEST(WriteGameConfig, CreatesUserDatButNeverDefaultIni) {
  TempDir dir;
  fs::create_directories(dir / "default.ini");  // a folder of that name does not count
  LauncherSettings settings;  // windowed, 1280x720, sound on
  ASSERT_TRUE(write_game_config(dir.path(), settings).ok());
  EXPECT_EQ(read_file(dir / "user.dat"),
            "[main]\nwindowed=1\nscreen_width=1280\nscreen_height=720\nbits_per_pixel=32\n"
            "sound=1\nmusic=1\n");
  EXPECT_TRUE(fs::is_directory(dir / "default.ini"));
  fs::remove(dir / "default.ini");
  ASSERT_TRUE(write_game_config(dir.path(), settings).ok());
  EXPECT_FALSE(fs::exists(dir / "default.ini"));
}

struct OptionFilesCase {
  const char* name;
  LauncherSettings settings;
  std::string user_dat;
  std::string default_ini;
};

// Starts from default settings and applies the given change, so each case states only what
// differs.
LauncherSettings with(auto change) {
  LauncherSettings settings;
  change(settings);
  return settings;
}

// The CRLF endings come back as LF. Existing keys are set in place, and missing keys go after the
// blank line ending [main]. Nothing in [keys] changes, so its sound=9 stays even though [main]
// gets sound=1.
const std::string kUserDatBefore =
    "[main]\r\nwindowed=1\r\ngamma=0.8\r\n\r\n[keys]\r\nsound=9\r\n";
// Only lines whose key is exactly "SpellEffect" are rewritten, even the indented one, which loses
// its indentation. "SpellEffect =2" and the lower-case line stay as they are. A missing [ToolTips]
// section is appended at the end.
const std::string kDefaultIniBefore =
    "[NameOptions]\nVisibility=0\nStyle=2\n\n[Chat]\nFont=3\n  SpellEffect=1,1,1\n"
    "SpellEffect =2\nSpellEffect=5,5,0\nspelleffect=7,7,7\n";

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const OptionFilesCase& c, std::ostream* os) { *os << c.name; }

class OptionFiles : public ::testing::TestWithParam<OptionFilesCase> {};

TEST_P(OptionFiles, AreRewrittenByteForByte) {
  TempDir dir;
  write_file(dir / "user.dat", kUserDatBefore);
  write_file(dir / "default.ini", kDefaultIniBefore);
  ASSERT_TRUE(write_game_config(dir.path(), GetParam().settings).ok());
  EXPECT_EQ(read_file(dir / "user.dat"), GetParam().user_dat);
  EXPECT_EQ(read_file(dir / "default.ini"), GetParam().default_ini);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, OptionFiles,
    ::testing::Values(
        OptionFilesCase{
            "Defaults", LauncherSettings{},
            "[main]\nwindowed=1\ngamma=0.8\n\nscreen_width=1280\nscreen_height=720\n"
            "bits_per_pixel=32\nsound=1\nmusic=1\n[keys]\nsound=9\n",
            "[NameOptions]\nVisibility=126\nStyle=2\n\nVersion=3\nColoring=1\n[Chat]\nFont=3\n"
            "SpellEffect=10,4,1\nSpellEffect =2\nSpellEffect=10,4,1\nspelleffect=7,7,7\n\n[ToolTips]\n"
            "ToolTipAlphaChoice=3\nToolTipDelay=0\n"},
        OptionFilesCase{
            "EverythingOtherwise", with([](LauncherSettings& s) {
              // Surrounding spaces are trimmed from the resolution, and sound off writes both
              // sound=0 and music=0. Only show_your_name gives Visibility=1, and width 20, height
              // 0 and newest-first give SpellEffect=20,0,0.
              s.resolution = " 1920x1080 ";
              s.windowed = false;
              s.sound_enabled = false;
              s.name_style = "plain";
              s.show_your_name = true;
              s.show_monsters_npcs = s.show_gravestones = s.show_players = false;
              s.show_groupmates = s.show_guildmates = s.show_enemy_players = false;
              s.tooltip_transparency = "100";
              s.tooltip_delay = "short";
              s.spell_icon_width = 20;
              s.spell_icon_height = 0;
              s.oldest_spell_icons_first = false;
            }),
            "[main]\nwindowed=0\ngamma=0.8\n\nscreen_width=1920\nscreen_height=1080\n"
            "bits_per_pixel=32\nsound=0\nmusic=0\n[keys]\nsound=9\n",
            "[NameOptions]\nVisibility=1\nStyle=2\n\nVersion=3\nColoring=0\n[Chat]\nFont=3\n"
            "SpellEffect=20,0,0\nSpellEffect =2\nSpellEffect=20,0,0\nspelleffect=7,7,7\n\n[ToolTips]\n"
            "ToolTipAlphaChoice=0\nToolTipDelay=1\n"},
        OptionFilesCase{
            "UnknownResolutionAndChoicesFallBack", with([](LauncherSettings& s) {
              // Matching is exact: "1920X1080" falls back to 1280x720, "Colored" gives Coloring=0,
              // "75 " gives choice 3 and "Normal" gives delay 0.
              s.resolution = "1920X1080";
              s.name_style = "Colored";
              s.tooltip_transparency = "75 ";
              s.tooltip_delay = "Normal";
            }),
            "[main]\nwindowed=1\ngamma=0.8\n\nscreen_width=1280\nscreen_height=720\n"
            "bits_per_pixel=32\nsound=1\nmusic=1\n[keys]\nsound=9\n",
            "[NameOptions]\nVisibility=126\nStyle=2\n\nVersion=3\nColoring=0\n[Chat]\nFont=3\n"
            "SpellEffect=10,4,1\nSpellEffect =2\nSpellEffect=10,4,1\nspelleffect=7,7,7\n\n[ToolTips]\n"
            "ToolTipAlphaChoice=3\nToolTipDelay=0\n"}),
    [](const ::testing::TestParamInfo<OptionFilesCase>& info) { return std::string(info.param.name); });

// A file without a final newline and without any SpellEffect line still gets Version set in place
// and the missing keys added. The new SpellEffect line goes into the newly appended [ToolTips]
// section.
TEST(WriteGameConfig, SpellEffectLineLandsInTheNewlyAppendedToolTipsSection) {
  TempDir dir;
  write_file(dir / "default.ini", "[NameOptions]\nVersion=1");
  ASSERT_TRUE(write_game_config(dir.path(), LauncherSettings{}).ok());
  EXPECT_EQ(read_file(dir / "default.ini"),
            "[NameOptions]\nVersion=3\nVisibility=126\nColoring=1\n\n[ToolTips]\n"
            "ToolTipAlphaChoice=3\nToolTipDelay=0\nSpellEffect=10,4,1\n");
}

// Key matching is case-sensitive, so "spelleffect" does not count and a new line goes after the
// last line of all.
TEST(SpellEffectLines, ALowerCaseKeyIsNotTheLineSoANewOneIsAddedAtTheEnd) {
  std::vector<std::string> lines{"[Spells]", "spelleffect=7,7,7", "[Other]", "x=1"};
  set_spell_effect_lines(lines, "10,4,1");
  EXPECT_EQ(lines, (std::vector<std::string>{"[Spells]", "spelleffect=7,7,7", "[Other]", "x=1",
                                             "SpellEffect=10,4,1"}));
  // The value is width, height, then 1 for oldest icons first, with 255 and 7 passed through
  // unchanged.
  EXPECT_EQ(spell_effect_value(with([](LauncherSettings& s) {
              s.spell_icon_width = 255;
              s.spell_icon_height = 7;
            })),
            "255,7,1");
}

TEST(GameConfigEntries, VisibilityMaskAddsOneBitPerShownKind) {
  // Index 1 of the name options entries is Visibility.
  auto mask = [](auto change) { return name_options_entries(with(change))[1].value; };
  auto none = [](LauncherSettings& s) {
    s.show_your_name = s.show_monsters_npcs = s.show_gravestones = s.show_players = false;
    s.show_groupmates = s.show_guildmates = s.show_enemy_players = false;
  };
  EXPECT_EQ(mask(none), "0");
  EXPECT_EQ(mask([&](LauncherSettings& s) { none(s); s.show_your_name = true; }), "1");
  EXPECT_EQ(mask([&](LauncherSettings& s) { none(s); s.show_monsters_npcs = true; }), "2");
  EXPECT_EQ(mask([&](LauncherSettings& s) { none(s); s.show_gravestones = true; }), "4");
  EXPECT_EQ(mask([&](LauncherSettings& s) { none(s); s.show_players = true; }), "8");
  EXPECT_EQ(mask([&](LauncherSettings& s) { none(s); s.show_groupmates = true; }), "16");
  EXPECT_EQ(mask([&](LauncherSettings& s) { none(s); s.show_guildmates = true; }), "32");
  EXPECT_EQ(mask([&](LauncherSettings& s) { none(s); s.show_enemy_players = true; }), "64");
  // Turning on show_your_name over the defaults gives 127, so the defaults show every other kind
  // and not your own name (126).
  EXPECT_EQ(mask([](LauncherSettings& s) { s.show_your_name = true; }), "127");
}

TEST(GameConfigEntries, ToolTipChoicesMapExactValuesAndFallBackOtherwise) {
  // Only the exact texts map; empty and " 50" fall back to 3.
  const std::pair<const char*, const char*> alpha[] = {
      {"100", "0"}, {"75", "1"}, {"50", "2"}, {"25", "3"}, {"", "3"}, {" 50", "3"}};
  for (auto [transparency, choice] : alpha) {
    auto entries = tooltip_entries(with([&](LauncherSettings& s) { s.tooltip_transparency = transparency; }));
    EXPECT_EQ(entries[0], (IniEntry{"ToolTipAlphaChoice", choice})) << transparency;
  }
  const std::pair<const char*, const char*> delay[] = {
      {"short", "1"}, {"normal", "2"}, {"none", "0"}, {"SHORT", "0"}, {"long", "0"}};
  for (auto [value, choice] : delay) {
    auto entries = tooltip_entries(with([&](LauncherSettings& s) { s.tooltip_delay = value; }));
    EXPECT_EQ(entries[1], (IniEntry{"ToolTipDelay", choice})) << value;
  }
}

TEST(GameConfigEntries, ScreenSizeComesFromTheNormalisedResolution) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"800x600", "800", "600"}, {"1366x768", "1366", "768"}, {"\t1600x900\n", "1600", "900"},
      {"2560x1440", "1280", "720"}, {"", "1280", "720"}};
  for (auto [resolution, width, height] : cases) {
    auto entries = user_dat_entries(with([&](LauncherSettings& s) { s.resolution = resolution; }));
    EXPECT_EQ(entries[1].value, width) << resolution;
    EXPECT_EQ(entries[2].value, height) << resolution;
  }
}

TEST(WriteGameConfig, StopsAtTheFirstFailedWriteAndKeepsWhatWasWritten) {
  TempDir dir;
  // Opens the temporary folder so the unprivileged child below can reach it.
  fs::permissions(dir.path(), fs::perms::all);  // reachable by the unprivileged child

  // user.dat failing leaves default.ini untouched.
  fs::create_directories(dir / "a/user.dat");
  write_file(dir / "a/default.ini", "[NameOptions]\n");
  // A folder named user.dat fails the first write, so default.ini is never touched.
  EXPECT_EQ(outcome(write_game_config(dir / "a", LauncherSettings{})),
            "Is a directory (os error 21)");
  EXPECT_EQ(read_file(dir / "a/default.ini"), "[NameOptions]\n");

  // A missing client folder shows up as the failed write of user.dat.
  EXPECT_EQ(outcome(write_game_config(dir / "absent", LauncherSettings{})),
            "No such file or directory (os error 2)");

  // A read-only default.ini fails after user.dat was written, and keeps its content.
  fs::create_directories(dir / "b");
  fs::permissions(dir / "b", fs::perms::all);
  write_file(dir / "b/default.ini", "[NameOptions]\nVisibility=0\n");
  ::chmod((dir / "b/default.ini").c_str(), 0444);
  // The run happens in a child process as nobody because a privileged user could still write the
  // 0444 file; user.dat succeeds first, then default.ini fails.
  EXPECT_EQ(run_in_child([&] { return outcome(write_game_config(dir / "b", LauncherSettings{})); },
                         ChildLimits::as_nobody()),
            "Permission denied (os error 13)");
  // The user.dat written before the failure stays, and default.ini keeps its old content.
  EXPECT_NE(read_file(dir / "b/user.dat").find("screen_width=1280"), std::string::npos);
  EXPECT_EQ(read_file(dir / "b/default.ini"), "[NameOptions]\nVisibility=0\n");
}

}  // namespace
}  // namespace quorvin
