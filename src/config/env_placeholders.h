#pragma once

#include <string>
#include <string_view>

namespace quorvin {

// Replaces %NAME% placeholders with environment values: for each variable in the order the
// process lists it, every occurrence of its name between percent signs (exact case) becomes its
// value. The listing is walked once; unknown names and lone percent signs stay. Variables whose
// name or value is not UTF-8 text are skipped.
std::string expand_env_placeholders(std::string_view text);

}  // namespace quorvin
