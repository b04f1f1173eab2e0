// Reads a document with the core's JSON reader and asks the generated table of escaped
// characters: both must link and answer as inside the launcher.
#include <cstdio>
#include <string>

#include "json/escaped_characters.h"
#include "json/reader.h"

int main() {
  int failures = 0;
  auto check = [&failures](bool ok, const char* what) {
    if (!ok) {
      std::fprintf(stderr, "wrong: %s\n", what);
      ++failures;
    }
  };

  auto document = quorvin::json::parse_value(R"({"a":"\uA"})");
  check(!document.ok() &&
            document.error().message() == "EOF while parsing a string at line 1 column 11",
        "the reader's error for a short \\u escape");
  check(quorvin::json::shown_as_unicode_escape(U'\u00AD'), "U+00AD (soft hyphen) is escaped");
  check(!quorvin::json::shown_as_unicode_escape(U'a'), "'a' is not escaped");
  check(!quorvin::json::kEscapedCharactersUnicodeVersion.empty(), "the table's Unicode version");

  if (failures == 0) std::puts("the core links and answers outside the launcher's tree");
  return failures == 0 ? 0 : 1;
}
