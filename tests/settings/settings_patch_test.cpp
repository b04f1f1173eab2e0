/*
 * Checks deserialize_settings_patch on the object the settings page sends, which is built from the
 * default settings with per-test changes. The tests pin the exact error texts and which error wins
 * when several fields are bad. They also cover the positional array form, whose order comes from
 * record_spec. Further checks cover the exact-match field index lookup and the command-argument
 * wrapper that prefixes errors with the command and argument names.
 */
#include "settings/settings_patch.h"

#include <gtest/gtest.h>

#include <string>

#include "json/reader.h"
#include "settings/launcher_settings.h"

namespace quorvin {
namespace {

// The page's object: all 38 keys with the default settings, with `changes` laid over it.
json::Value page_object(const std::string& changes = "{}") {
  json::Value object = json::to_value(default_launcher_settings());
  // The patch has no installed_client_version field, so the page object leaves it out.
  object.as_object().erase("installed_client_version");
  // The overlay is dereferenced without a check, so `changes` must be a valid JSON object.
  Result<json::Value> overlay = json::parse_value(changes);
  for (auto& [key, value] : overlay->as_object()) {
    // The "<drop>" marker removes a key instead of setting it, which lets a case test missing
    // fields.
    if (value.is_string() && value.as_string() == "<drop>") object.as_object().erase(key);
    else object.as_object().insert_or_assign(key, value);
  }
  return object;
}

std::string outcome(const json::Value& value) {
  Result<SettingsPatch> patch = deserialize_settings_patch(value);
  // Reducing each result to "OK" or its message lets the cases compare plain strings.
  return patch.ok() ? "OK" : patch.error().message();
}

TEST(SettingsPatch, ReadsTheFullObjectAndIgnoresOtherKeys) {
  // Unknown keys are ignored, including a case variant of a real key and the field the patch does
  // not carry; 65535 is the largest u16.
  Result<SettingsPatch> patch = deserialize_settings_patch(
      page_object(R"({"music_volume":11,"shard_tcp_port":65535,"installed_client_version":"9",
                      "Client_Folder":5,"extra":[{}]})"));
  ASSERT_TRUE(patch.ok()) << patch.error().message();
  EXPECT_EQ(patch->music_volume, 11);
  EXPECT_EQ(patch->shard_tcp_port, 65535);
  // Fields not named in the changes keep their defaults.
  EXPECT_EQ(patch->selected_shard, "live");
}

TEST(SettingsPatch, ErrorTextsAndTheirOrder) {
  struct Case {
    std::string changes;
    std::string expected;
  };
  // When several fields fail, the first in field order is reported. username precedes
  // remember_password (index 37), and apply_client_config evidently precedes windowed, since "y"
  // is reported over "x". Whole-valued floats such as 11.0 are still rejected as u8.
  const Case cases[] = {
      {R"({"client_folder":"<drop>"})", "missing field `client_folder`"},
      {R"({"username":"<drop>","remember_password":"<drop>"})", "missing field `username`"},
      {R"({"music_volume":256})", "invalid value: integer `256`, expected u8"},
      {R"({"music_volume":-1})", "invalid value: integer `-1`, expected u8"},
      {R"({"music_volume":2.5})", "invalid type: floating point `2.5`, expected u8"},
      {R"({"music_volume":11.0})", "invalid type: floating point `11.0`, expected u8"},
      {R"({"music_volume":"5"})", "invalid type: string \"5\", expected u8"},
      {R"({"shard_udp_port":70000})", "invalid value: integer `70000`, expected u16"},
      {R"({"windowed":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"windowed":null})", "invalid type: null, expected a boolean"},
      {R"({"shard_host":null})", "invalid type: null, expected a string"},
      {R"({"shard_host":{}})", "invalid type: map, expected a string"},
      {R"({"windowed":"x","username":"<drop>"})", "invalid type: string \"x\", expected a boolean"},
      {R"({"windowed":"x","apply_client_config":"y"})",
       "invalid type: string \"y\", expected a boolean"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(page_object(c.changes)), c.expected) << c.changes;
  // An empty object reports client_folder, the field at index 0.
  EXPECT_EQ(outcome(json::Value(json::Value::Object{})), "missing field `client_folder`");
}

TEST(SettingsPatch, OtherKindsAndTheArrayForm) {
  // A value that is neither an object nor an array is reported against the struct as a whole.
  EXPECT_EQ(outcome(json::Value()), "invalid type: null, expected struct SettingsPatch");
  EXPECT_EQ(outcome(json::Value(3)), "invalid type: integer `3`, expected struct SettingsPatch");
  EXPECT_EQ(outcome(json::Value(json::Value::Array{})),
            "invalid length 0, expected struct SettingsPatch with 38 elements");
  // Elements are decoded in order before the count is checked, so a wrong first element is
  // reported as a type error. Only a short array of well-typed values gets the length error.
  EXPECT_EQ(outcome(json::Value(json::Value::Array{json::Value(1)})),
            "invalid type: integer `1`, expected a string");

  // The 38 values in position order.
  json::Value object = page_object();
  // record_spec gives the field order that the positional form follows.
  const auto& spec = record_spec(std::type_identity<SettingsPatch>{});
  json::Value::Array elements;
  for (const auto& f : spec.fields) elements.push_back(*object.find(f.key));
  Result<SettingsPatch> patch = deserialize_settings_patch(json::Value(elements));
  ASSERT_TRUE(patch.ok()) << patch.error().message();
  // The array form and the object form of the same values decode to equal patches.
  EXPECT_EQ(*patch, *deserialize_settings_patch(object));

  json::Value::Array shorter(elements.begin(), elements.begin() + 5);
  EXPECT_EQ(outcome(json::Value(shorter)),
            "invalid length 5, expected struct SettingsPatch with 38 elements");
  elements.push_back(json::Value("anything"));
  // An extra element gets a different message from a short array.
  EXPECT_EQ(outcome(json::Value(elements)), "invalid length 39, expected fewer elements in array");
}

TEST(SettingsPatch, FieldIndexIsExact) {
  // Lookup is exact and case-sensitive. The 38 fields take indexes 0 to 37.
  EXPECT_EQ(settings_patch_field_index("client_folder"), 0u);
  EXPECT_EQ(settings_patch_field_index("remember_password"), 37u);
  EXPECT_EQ(settings_patch_field_index("installed_client_version"), std::nullopt);
  EXPECT_EQ(settings_patch_field_index("Client_folder"), std::nullopt);
}

TEST(SettingsPatch, FromCommandArguments) {
  // The inner deserialization error is prefixed with the argument and command names.
  json::Value args(json::Value::Object{{"settings", json::Value(json::Value::Object{})}});
  EXPECT_EQ(settings_patch_from_command("save_settings", "settings", args).error().message(),
            "invalid args `settings` for command `save_settings`: missing field `client_folder`");
  // The argument key is matched case-sensitively. A missing key produces its own message inside
  // the same prefix.
  json::Value wrong(json::Value::Object{{"Settings", page_object()}});
  EXPECT_EQ(settings_patch_from_command("save_settings", "settings", wrong).error().message(),
            "invalid args `settings` for command `save_settings`: command save_settings missing "
            "required key settings");
  json::Value good(json::Value::Object{{"settings", page_object()}});
  EXPECT_TRUE(settings_patch_from_command("save_settings", "settings", good).ok());
}

}  // namespace
}  // namespace quorvin
