/*
 * Expands %NAME% placeholders in one pass over the process environment, rebuilding the string once
 * for each variable that occurs in it.
 */
#include "config/env_placeholders.h"

#include "base/utf8.h"
#include "platform/environment.h"

namespace quorvin {

std::string expand_env_placeholders(std::string_view text) {
  std::string result(text);
  for (const auto& variable : platform::environment_variables()) {
    if (!is_valid_utf8(variable.name) || !is_valid_utf8(variable.value)) continue;
    std::string placeholder = "%" + variable.name + "%";
    std::size_t found = result.find(placeholder);
    if (found == std::string::npos) continue;
    std::string replaced;
    std::size_t from = 0;
    // Searching resumes after each match in the old text, so a value holding its own placeholder
    // is not expanded again. A later variable can still match text that an earlier value brought
    // in.
    for (; found != std::string::npos; found = result.find(placeholder, from)) {
      replaced.append(result, from, found - from);
      replaced += variable.value;
      from = found + placeholder.size();
    }
    replaced.append(result, from);
    result = std::move(replaced);
  }
  return result;
}

}  // namespace quorvin
