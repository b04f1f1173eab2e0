// Every case of the reference reader's outcomes (the reference tables in data/) read by the record readers.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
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

// A place in a document: line from 1, column as the reader counts it.
struct Place {
  std::size_t line = 0;
  std::size_t column = 0;
  auto operator<=>(const Place&) const = default;
};

// Where the reference outcome says reading stopped ("... at line L column C"), if it says so.
std::optional<Place> stop_place(const std::string& outcome) {
  std::size_t at = outcome.rfind(" at line ");
  if (at == std::string::npos) return std::nullopt;
  Place place;
  if (std::sscanf(outcome.c_str() + at, " at line %zu column %zu", &place.line, &place.column) != 2)
    return std::nullopt;
  return place;
}

// The bracket that opens the level past the nesting limit (outside strings), if the document has
// one: there the launcher stops with "recursion limit exceeded", in skipped values too.
std::optional<Place> level_past_limit(std::string_view document) {
  Place place{1, 0};
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < document.size(); ++i) {
    char c = document[i];
    ++place.column;
    if (c == '\n') {
      ++place.line;
      place.column = 0;
    }
    if (in_string) {
      if (c == '\\') {
        ++i;
        ++place.column;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > json::kMaxNesting) return place;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return std::nullopt;
}

// The launcher's outcome for a row: the reference's, except where the reference reader went
// deeper than the nesting limit inside a skipped value before stopping. The reference reader
// has no limit in values it skips; the launcher keeps it for every value of a typed record.
std::string launcher_outcome(const std::string& document, const std::string& reference) {
  auto limit = level_past_limit(document);
  if (!limit) return reference;
  auto stop = stop_place(reference);
  if (reference != "OK" && (!stop || *stop <= *limit)) return reference;
  return "recursion limit exceeded at line " + std::to_string(limit->line) + " column " +
         std::to_string(limit->column);
}

struct ReferenceTable {
  const char* file;
  int cases;  // rows in the file, so a truncated copy does not pass quietly
};

class ReferenceReaderCases : public testing::TestWithParam<ReferenceTable> {};

TEST_P(ReferenceReaderCases, EveryCaseGivesTheReferenceOutcome) {
  std::ifstream file(reference_table(GetParam().file));
  ASSERT_TRUE(file) << "missing " << GetParam().file;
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
    EXPECT_EQ(reader->second(document), launcher_outcome(document, expected))
        << type << " document: " << document;
    ++cases;
  }
  EXPECT_EQ(cases, GetParam().cases);
}

// The first table covers every message of the reader; the second bad \u escapes and the
// strings shown in type errors.
INSTANTIATE_TEST_SUITE_P(Tables, ReferenceReaderCases,
                         testing::Values(ReferenceTable{"json-reader-cases.jsonl", 183},
                                         ReferenceTable{"json-reader-escape-cases.jsonl", 78}),
                         [](const auto& info) {
                           return info.index == 0 ? std::string("Reader") : std::string("Escapes");
                         });

}  // namespace
}  // namespace quorvin
