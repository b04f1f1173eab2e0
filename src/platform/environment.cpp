/*
 * Lists the process environment as name-value pairs parsed from environ, adding a LOCALAPPDATA
 * entry from the local application-data folder when the environment lacks one.
 */
#include "platform/environment.h"

#include "platform/known_folders.h"

#include <algorithm>
#include <string_view>
#include <utility>

extern char** environ;

namespace quorvin::platform {

std::optional<EnvironmentVariable> parse_environment_entry(std::string_view entry) {
  if (entry.empty()) return std::nullopt;
  // Searching from index 1 lets a name start with "=": "=A=1" gives name "=A" and value "1", while
  // "=" alone is dropped.
  std::size_t equals = entry.find('=', 1);
  if (equals == std::string_view::npos) return std::nullopt;
  return EnvironmentVariable{std::string(entry.substr(0, equals)), std::string(entry.substr(equals + 1))};
}

std::vector<EnvironmentVariable> environment_variables() {
  std::vector<EnvironmentVariable> variables;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (auto variable = parse_environment_entry(*entry)) variables.push_back(std::move(*variable));
  }
  // The match is exact and case-sensitive.
  const bool listed = std::any_of(variables.begin(), variables.end(),
                                  [](const EnvironmentVariable& v) { return v.name == "LOCALAPPDATA"; });
  if (!listed) {
    if (auto folder = local_app_data_folder()) variables.push_back({"LOCALAPPDATA", folder->string()});
  }
  return variables;
}

}  // namespace quorvin::platform
