#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace quorvin {

// The trimmed value lowered in ASCII when it equals one of `allowed` ignoring ASCII case (the
// first match wins), else `fallback`.
std::string normalize_choice(std::string_view value, std::initializer_list<std::string_view> allowed,
                             std::string_view fallback);

// The trimmed value when it is one of the supported screen sizes exactly, else "1280x720".
std::string normalize_resolution(std::string_view value);

// "albion", "hibernia" or "midgard" for the trimmed value ignoring ASCII case, else "".
std::string normalize_realm(std::string_view value);

// "custom" or "local" when the trimmed value is exactly that, else "live".
std::string normalize_shard_kind(std::string_view value);

}  // namespace quorvin
