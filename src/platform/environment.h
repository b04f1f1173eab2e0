#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvin::platform {

struct EnvironmentVariable {
  std::string name;
  std::string value;
};

// The process environment, read afresh, in the order the process holds it. A name is everything
// before the first "=" that follows the entry's first character, so a name may begin with "=".
// Entries without such an "=" are left out. Windows always lists LOCALAPPDATA; where the process
// does not hold it, the local application-data folder stands in for it, listed last, so that
// folder texts such as "%LOCALAPPDATA%\Quorvin\Client" name the same place as on Windows.
std::vector<EnvironmentVariable> environment_variables();

// One entry of the environment block ("NAME=value") split as above; nothing when it has no name.
std::optional<EnvironmentVariable> parse_environment_entry(std::string_view entry);

}  // namespace quorvin::platform
