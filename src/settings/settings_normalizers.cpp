/*
 * Maps free text from the page to the fixed values the settings store, trimming first and falling
 * back when nothing matches.
 */
#include "settings/settings_normalizers.h"

#include <array>

#include "base/text.h"

namespace quorvin {

std::string normalize_choice(std::string_view value, std::initializer_list<std::string_view> allowed,
                             std::string_view fallback) {
  std::string_view t = trim(value);
  for (std::string_view entry : allowed)
    if (equals_ignore_ascii_case(t, entry)) return to_ascii_lower(t);
  return std::string(fallback);
}

std::string normalize_resolution(std::string_view value) {
  static constexpr std::array<std::string_view, 6> kSizes = {
      "1920x1080", "1024x768", "1280x720", "1366x768", "1600x900", "800x600"};
  std::string_view t = trim(value);
  // Comparison is exact, so "1920X1080" or "1920 x 1080" fall back to "1280x720".
  for (std::string_view size : kSizes)
    if (t == size) return std::string(t);
  return "1280x720";
}

std::string normalize_realm(std::string_view value) {
  // An unknown realm becomes empty rather than a default realm: "xyz" gives "".
  std::string lowered = to_ascii_lower(trim(value));
  if (lowered == "hibernia" || lowered == "midgard" || lowered == "albion") return lowered;
  return {};
}

std::string normalize_shard_kind(std::string_view value) {
  std::string_view t = trim(value);
  // Case matters here: "Local" gives "live".
  if (t == "custom") return "custom";
  if (t == "local") return "local";
  return "live";
}

}  // namespace quorvin
