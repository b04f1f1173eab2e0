/*
 * Tests the JSON forms of LauncherSettings. The file text is indented and carries a given stored
 * password in place of the record's own. The compact form is appended to a string and keeps the
 * plain password. Reading accepts an object or a positional array, fills absent fields with
 * defaults, and reports errors with a line and column. document_text strips leading marks and
 * white space before reading, and cloning gives an independent copy. full_array builds positional
 * arrays in the field order of record_spec.
 */
#include "settings/launcher_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/text.h"

namespace quorvin {
namespace {

// Expected file text for the defaults plus a client folder that needs escaping. The C++ literal
// doubles each escape, so the JSON holds C:\\Games\\Quorvin \"Beta\" and the value reads
// C:\Games\Quorvin "Beta".
const char* const kDefaultFileText =
    "{\n"
    "  \"client_folder\": \"C:\\\\Games\\\\Quorvin \\\"Beta\\\"\",\n"
    "  \"selected_shard\": \"live\",\n"
    "  \"shard_host\": \"\",\n"
    "  \"shard_tcp_port\": 10300,\n"
    "  \"shard_udp_port\": 10400,\n"
    "  \"apply_client_config\": true,\n"
    "  \"resolution\": \"1280x720\",\n"
    "  \"windowed\": true,\n"
    "  \"sound_enabled\": true,\n"
    "  \"name_style\": \"colored\",\n"
    "  \"sound_effects_volume\": 2,\n"
    "  \"music_volume\": 2,\n"
    "  \"ambient_sounds_volume\": 2,\n"
    "  \"ambient_music_volume\": 2,\n"
    "  \"spell_effects\": \"all\",\n"
    "  \"terrain_clip_plane\": \"far\",\n"
    "  \"figure_clip_plane\": \"far\",\n"
    "  \"shadows\": \"all\",\n"
    "  \"snapback\": \"fast\",\n"
    "  \"facial_morphs\": \"all\",\n"
    "  \"show_monsters_npcs\": true,\n"
    "  \"show_gravestones\": true,\n"
    "  \"show_players\": true,\n"
    "  \"show_groupmates\": true,\n"
    "  \"show_guildmates\": true,\n"
    "  \"show_enemy_players\": true,\n"
    "  \"show_your_name\": false,\n"
    "  \"tooltip_transparency\": \"25\",\n"
    "  \"tooltip_delay\": \"none\",\n"
    "  \"quickbars\": \"one\",\n"
    "  \"spell_icon_width\": 10,\n"
    "  \"spell_icon_height\": 4,\n"
    "  \"oldest_spell_icons_first\": true,\n"
    "  \"selected_realm\": \"\",\n"
    "  \"username\": \"\",\n"
    "  \"password\": \"protected:AbC=\",\n"
    "  \"remember_username\": false,\n"
    "  \"remember_password\": false,\n"
    "  \"installed_client_version\": \"\"\n"
    "}";

TEST(LauncherSettings, FileTextIsIndentedWithTheStoredPassword) {
  LauncherSettings settings = default_launcher_settings();
  settings.client_folder = "C:\\Games\\Quorvin \"Beta\"";
  settings.password = "plain secret";
  // The second argument replaces the password in the written text only; the record keeps its own
  // value, as checked below.
  std::string text = launcher_settings_file_text(settings, "protected:AbC=");
  EXPECT_EQ(text, kDefaultFileText);
  // One newline follows the opening brace and one follows each of the 39 fields, with none after
  // the closing brace, which makes 40.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 40);
  EXPECT_EQ(text.find("plain secret"), std::string::npos);
  EXPECT_EQ(settings.password, "plain secret");  // the record itself is not changed

  // Read back, the file gives the same record with the stored password in place.
  Result<LauncherSettings> back = deserialize_launcher_settings(text);
  ASSERT_TRUE(back.ok()) << back.error().message();
  settings.password = "protected:AbC=";
  // Equality holds only after the password is swapped, because reading this text yields the stored
  // value as written and does not turn it back into the plain one.
  EXPECT_EQ(*back, settings);
}

TEST(LauncherSettings, CompactFormHasNoWhiteSpaceAndThePlainPassword) {
  LauncherSettings settings = default_launcher_settings();
  settings.password = "pw \"1\"";
  settings.installed_client_version = "1.0.0";
  // The leading "[" survives in the result, which shows that serialize_launcher_settings appends
  // to out rather than replacing it.
  std::string out = "[";
  serialize_launcher_settings(settings, out);
  EXPECT_EQ(out,
            "[{\"client_folder\":\"\",\"selected_shard\":\"live\",\"shard_host\":\"\","
            "\"shard_tcp_port\":10300,\"shard_udp_port\":10400,\"apply_client_config\":true,"
            "\"resolution\":\"1280x720\",\"windowed\":true,\"sound_enabled\":true,"
            "\"name_style\":\"colored\",\"sound_effects_volume\":2,\"music_volume\":2,"
            "\"ambient_sounds_volume\":2,\"ambient_music_volume\":2,\"spell_effects\":\"all\","
            "\"terrain_clip_plane\":\"far\",\"figure_clip_plane\":\"far\",\"shadows\":\"all\","
            "\"snapback\":\"fast\",\"facial_morphs\":\"all\",\"show_monsters_npcs\":true,"
            "\"show_gravestones\":true,\"show_players\":true,\"show_groupmates\":true,"
            "\"show_guildmates\":true,\"show_enemy_players\":true,\"show_your_name\":false,"
            "\"tooltip_transparency\":\"25\",\"tooltip_delay\":\"none\",\"quickbars\":\"one\","
            "\"spell_icon_width\":10,\"spell_icon_height\":4,\"oldest_spell_icons_first\":true,"
            "\"selected_realm\":\"\",\"username\":\"\",\"password\":\"pw \\\"1\\\"\","
            "\"remember_username\":false,\"remember_password\":false,"
            "\"installed_client_version\":\"1.0.0\"}");
}

TEST(LauncherSettings, AbsentKeysAndShortArraysTakeDefaults) {
  // Keys are matched case-sensitively, so Client_Folder is ignored. Unknown keys are skipped
  // whatever they nest, and an unknown key may even appear twice.
  Result<LauncherSettings> partial =
      deserialize_launcher_settings(R"({"selected_shard":"custom","shard_host":"h","Client_Folder":"x",
                                        "extra":{"deep":[1,{"x":null}]},"extra":2})");
  ASSERT_TRUE(partial.ok()) << partial.error().message();
  LauncherSettings expected = default_launcher_settings();
  expected.selected_shard = "custom";
  expected.shard_host = "h";
  EXPECT_EQ(*partial, expected);

  // Array elements fill fields by position in field order; fields past the end of a short array
  // keep their defaults, as the TCP port shows.
  Result<LauncherSettings> array = deserialize_launcher_settings(R"(["C:\\x","local","host"])");
  ASSERT_TRUE(array.ok());
  EXPECT_EQ(array->client_folder, "C:\\x");
  EXPECT_EQ(array->selected_shard, "local");
  EXPECT_EQ(array->shard_host, "host");
  EXPECT_EQ(array->shard_tcp_port, 10300);

  // An empty object and an empty array both read as the full defaults.
  EXPECT_EQ(*deserialize_launcher_settings("{}"), default_launcher_settings());
  EXPECT_EQ(*deserialize_launcher_settings("[]"), default_launcher_settings());
}

// Reading keeps out-of-range and wrongly cased values as they stand; the clamping and folding
// shown in the save_settings tests does not happen here.
TEST(LauncherSettings, LoadedValuesAreNotNormalised) {
  Result<LauncherSettings> s = deserialize_launcher_settings(
      R"({"music_volume":11,"spell_icon_width":0,"selected_shard":"LIVE"})");
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s->music_volume, 11);
  EXPECT_EQ(s->spell_icon_width, 0);
  EXPECT_EQ(s->selected_shard, "LIVE");
}

// Element i for i below 39 is the defaults' JSON for the i-th field of record_spec, looked up by
// key, so full_array(39, false) is a complete valid record. Element 39, present only when 40 are
// asked for, is the string "extra". trailing_comma puts a comma just before the closing bracket.
std::string full_array(int elements, bool trailing_comma) {
  // The array form of the defaults, in field order, and a 40th element when asked.
  json::Value object = json::to_value(default_launcher_settings());
  std::string out = "[";
  const auto& spec = record_spec(std::type_identity<LauncherSettings>{});
  for (int i = 0; i < elements; ++i) {
    if (i > 0) out += ",";
    // The lookup result is dereferenced without a check, so this relies on every spec key being
    // present in the defaults' object.
    if (i < 39) out += json::write(*object.find(spec.fields[static_cast<std::size_t>(i)].key));
    else out += "\"extra\"";
  }
  if (trailing_comma) out += ",";
  return out + "]";
}

TEST(LauncherSettings, DocumentsThatFail) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // The column is that of the last character of the offending token. For {"music_volume":256}, the
  // brace is column 1, the quoted key covers 2 to 15, the colon is 16 and 256 covers 17 to 19,
  // giving 19. 1e1 is reported as 10.0. A comma before the closing bracket is reported at the
  // bracket, which is the text's size.
  const Case cases[] = {
      {R"({"music_volume":256})", "invalid value: integer `256`, expected u8 at line 1 column 19"},
      {R"({"shard_udp_port":-1})", "invalid value: integer `-1`, expected u16 at line 1 column 20"},
      {R"({"music_volume":2.0})", "invalid type: floating point `2.0`, expected u8 at line 1 column 19"},
      {R"({"music_volume":1e1})", "invalid type: floating point `10.0`, expected u8 at line 1 column 19"},
      {R"({"music_volume":"3"})", "invalid type: string \"3\", expected u8 at line 1 column 19"},
      {R"({"windowed":1})", "invalid type: integer `1`, expected a boolean at line 1 column 13"},
      {R"({"windowed":"true"})", "invalid type: string \"true\", expected a boolean at line 1 column 18"},
      {R"({"username":null})", "invalid type: null, expected a string at line 1 column 16"},
      {"null", "invalid type: null, expected struct LauncherSettings at line 1 column 4"},
      {"\"x\"", "invalid type: string \"x\", expected struct LauncherSettings at line 1 column 3"},
      {"{} {}", "trailing characters at line 1 column 4"},
      // The 40th element starts one byte after the comma that follows the 39th.
      {full_array(40, false),
       "trailing characters at line 1 column " + std::to_string(full_array(39, false).size() + 1)},
      {full_array(39, true), "trailing comma at line 1 column " + std::to_string(full_array(39, true).size())},
  };
  for (const Case& c : cases) {
    Result<LauncherSettings> r = deserialize_launcher_settings(c.text);
    // An unexpected success is turned into "OK", so it shows up as a mismatch against the expected
    // message instead of a crash on error().
    EXPECT_EQ(r.ok() ? "OK" : r.error().message(), c.expected) << c.text;
  }
  // Exactly 39 elements is accepted, and so is trailing white space after the document.
  EXPECT_TRUE(deserialize_launcher_settings(full_array(39, false)).ok());
  EXPECT_TRUE(deserialize_launcher_settings("{}  \n\t\r ").ok());
}

TEST(LauncherSettings, FileTextIsStrippedOfMarksAndSpaceBeforeReading) {
  // The loader hands the reader the text after the marks and white space, so places count
  // from there.
  std::string file = "\xEF\xBB\xBF\xEF\xBB\xBF \n {\"windowed\":1}\n";
  Result<LauncherSettings> r = deserialize_launcher_settings(document_text(file));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "invalid type: integer `1`, expected a boolean at line 1 column 13");
  // Text made only of a mark and white space, including a multi-byte space, trims to the empty
  // string.
  EXPECT_EQ(document_text("\xEF\xBB\xBF  \xE3\x80\x80"), "");
  // A mark that follows white space is kept: marks are stripped only at the very start, before the
  // white space.
  EXPECT_EQ(document_text(" \xEF\xBB\xBF{}"), "\xEF\xBB\xBF{}");
}

TEST(LauncherSettings, CloneIsIndependent) {
  LauncherSettings original = default_launcher_settings();
  original.client_folder = "C:\\a";
  LauncherSettings copy = clone_launcher_settings(original);
  copy.client_folder += "b";
  EXPECT_EQ(original.client_folder, "C:\\a");
  EXPECT_EQ(copy.client_folder, "C:\\ab");
}

}  // namespace
}  // namespace quorvin
