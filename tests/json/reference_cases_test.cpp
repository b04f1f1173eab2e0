// Every case of the reference reader's outcomes (the reference tables in data/) read by the record readers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "config/client_manifest.h"
#include "config/client_manifest_patch.h"
#include "config/launcher_config.h"
#include "config/server_config.h"
#include "config/theme_config.h"
#include "json/reader.h"
#include "settings/launcher_settings.h"
#include "update/launcher_update_feed.h"

namespace quorvin {
namespace {

template <class T>
std::string outcome(const Result<T>& result) {
  return result.ok() ? "OK" : result.error().message();
}

const std::map<std::string, std::function<std::string(std::string_view)>>& readers() {
  static const std::map<std::string, std::function<std::string(std::string_view)>> table = {
      {"LauncherSettings", [](auto t) { return outcome(deserialize_launcher_settings(t)); }},
      {"ClientManifest", [](auto t) { return outcome(deserialize_client_manifest(t)); }},
      {"ClientManifestPatch", [](auto t) { return outcome(deserialize_client_manifest_patch(t)); }},
      {"ServerConfig", [](auto t) { return outcome(deserialize_server_config(t)); }},
      {"ServerConfigPatch", [](auto t) { return outcome(deserialize_server_config_patch(t)); }},
      {"LauncherConfig", [](auto t) { return outcome(deserialize_launcher_config(t)); }},
      {"ThemeConfig", [](auto t) { return outcome(deserialize_theme_config(t)); }},
      {"LauncherUpdateFeed", [](auto t) { return outcome(deserialize_launcher_update_feed(t)); }},
  };
  return table;
}

// The reference tables, copied into the project beside this test.
std::filesystem::path reference_table(const std::string& name) {
  return std::filesystem::path(QUORVIN_TEST_SOURCE_DIR) / "json" / "data" / name;
}

TEST(ReferenceReaderCases, EveryCaseGivesTheReferenceOutcome) {
  std::ifstream file(reference_table("json-reader-cases.jsonl"));
  ASSERT_TRUE(file) << "missing json-reader-cases.jsonl";
  std::string line;
  int cases = 0;
  while (std::getline(file, line)) {
    if (line.empty()) continue;
    Result<json::Value> parsed = json::parse_value(line);
    ASSERT_TRUE(parsed.ok()) << line << ": " << parsed.error().message();
    const std::string& type = parsed->find("type")->as_string();
    const std::string& document = parsed->find("document")->as_string();
    const std::string& expected = parsed->find("expected")->as_string();
    auto reader = readers().find(type);
    ASSERT_NE(reader, readers().end()) << "no reader for " << type;
    EXPECT_EQ(reader->second(document), expected) << type << " document: " << document;
    ++cases;
  }
  EXPECT_EQ(cases, 183);
}

}  // namespace
}  // namespace quorvin
