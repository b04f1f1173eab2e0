#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace quorvin {

// One key of an option file and the value the launcher gives it.
struct IniEntry {
  std::string key;
  std::string value;

  bool operator==(const IniEntry&) const = default;
};

// Keys with their values; missing keys are added in this order.
using IniEntries = std::vector<IniEntry>;

// Appends "key=value" for each entry whose key, lowered in ASCII, is not in `written_keys`.
void append_missing_ini_keys(std::vector<std::string>& lines, const IniEntries& entries,
                             const std::set<std::string>& written_keys);

// Sets the entries in every occurrence of the section `[section]` (header matched ignoring
// ASCII case after trimming the line): each line of the section whose key matches an entry
// (ASCII case ignored) becomes "key=value" as the entry writes it; keys the section lacks are
// added at its end, right before the next header. Without such a section, a blank line (when
// there are lines), the header and all entries are added at the end. Other lines stay as
// they are.
void upsert_ini_section_lines(std::vector<std::string>& lines, std::string_view section,
                              const IniEntries& entries);

// upsert_ini_section_lines on the file at `path`, created when missing and written whole.
Status upsert_ini_section(const std::filesystem::path& path, std::string_view section,
                          const IniEntries& entries);

}  // namespace quorvin
