/*
 * Merges key/value entries into one named section of INI lines, ignoring ASCII case for headers
 * and keys. Keys already present in the section are rewritten in place, missing keys are appended
 * at the end of the section, and a section that does not exist is added at the end of the file.
 * upsert_ini_section applies this to a file through rewrite_option_file.
 */
#include "launch/ini_section.h"

#include <utility>

#include "base/text.h"
#include "launch/option_file.h"

namespace quorvin {

namespace {

// A header is any trimmed line framed by '[' and ']', whatever lies between.
bool is_header(std::string_view trimmed) {
  return !trimmed.empty() && trimmed.front() == '[' && trimmed.back() == ']';
}

}  // namespace

// Compares lower-cased keys and appends in the order of `entries`, using each entry's own
// spelling.
void append_missing_ini_keys(std::vector<std::string>& lines, const IniEntries& entries,
                             const std::set<std::string>& written_keys) {
  for (const IniEntry& entry : entries) {
    if (!written_keys.contains(to_ascii_lower(entry.key))) {
      lines.push_back(entry.key + "=" + entry.value);
    }
  }
}

void upsert_ini_section_lines(std::vector<std::string>& lines, std::string_view section,
                              const IniEntries& entries) {
  // Built by appending: GCC 12 at -O3 takes `"[" + std::string(...)` for an overlapping copy
  // (-Wrestrict), a known false alarm.
  std::string header = "[";
  header.append(section).append("]");
  bool in_section = false;
  bool seen = false;
  // Kept over every occurrence of the section, so a key written in one is not added to a later.
  std::set<std::string> written_keys;
  std::vector<std::string> output;
  output.reserve(lines.size() + entries.size() + 2);

  for (std::string& line : lines) {
    const std::string_view trimmed = trim(line);
    if (is_header(trimmed)) {
      // Leaving the section at the next header: its missing keys are appended before that header,
      // so they stay inside the section.
      if (in_section) append_missing_ini_keys(output, entries, written_keys);
      in_section = equals_ignore_ascii_case(trimmed, header);
      seen = seen || in_section;
      output.push_back(std::move(line));
      continue;
    }
    const std::size_t equals = trimmed.find('=');
    // Lines without '=' and lines outside the section pass through unchanged. A matched line is
    // replaced whole in the entry's spelling, so "WINDOWED = 0" becomes "windowed=1".
    if (in_section && equals != std::string_view::npos) {
      const std::string_view key = trim(trimmed.substr(0, equals));
      const IniEntry* match = nullptr;
      for (const IniEntry& entry : entries) {
        if (equals_ignore_ascii_case(entry.key, key)) {
          match = &entry;
          break;
        }
      }
      if (match) {
        written_keys.insert(to_ascii_lower(match->key));
        output.push_back(match->key + "=" + match->value);
        continue;
      }
    }
    output.push_back(std::move(line));
  }

  // The section ran to the end of the file, so its missing keys go last.
  if (in_section) append_missing_ini_keys(output, entries, written_keys);
  // A new section is separated from earlier text by one blank line, except in an empty file.
  if (!seen) {
    if (!output.empty()) output.emplace_back();
    output.push_back(header);
    append_missing_ini_keys(output, entries, {});
  }
  lines = std::move(output);
}

Status upsert_ini_section(const std::filesystem::path& path, std::string_view section,
                          const IniEntries& entries) {
  return rewrite_option_file(path, [&](std::vector<std::string>& lines) {
    upsert_ini_section_lines(lines, section, entries);
  });
}

}  // namespace quorvin
