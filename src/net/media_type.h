#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvin {

// A parsed media type such as `text/plain; charset="utf-8"`. Type, subtype and parameter
// names are lower-cased; parameter values are kept as written, quoted strings unquoted.
struct MediaType {
  std::string type;
  std::string subtype;
  std::vector<std::pair<std::string, std::string>> parameters;

  // The value of the first parameter of that (lower-case) name.
  std::optional<std::string> parameter(std::string_view name) const;
};

// Parses a header value as a media type. A value with anything but visible ASCII, spaces and
// tabs, or not of the form type/subtype followed by `;name=value` parameters, gives nothing.
std::optional<MediaType> parse_media_type(std::string_view value);

// The charset parameter of a Content-Type header value that parses as a media type.
std::optional<std::string> content_type_charset(std::string_view value);

}  // namespace quorvin
