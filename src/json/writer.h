#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/launcher_error.h"
#include "json/value.h"

namespace quorvin::json {

enum class Style {
  Compact,  // no white space at all between tokens
  Pretty,   // two spaces per level, one member or element per line, ": " after keys
};

// Appends JSON to a caller's text. Objects: begin_object(), then key() followed by one value
// call per member, then end_object(). Strings are escaped as \" \\ \b \t \n \f \r and \u00xx
// (lower-case hex) for the other control characters; everything else is written as it is.
class Writer {
 public:
  explicit Writer(std::string& out, Style style = Style::Compact) : out_(out), style_(style) {}

  void begin_object();
  void key(std::string_view name);
  void end_object();
  void begin_array();
  void end_array();

  void null();
  void boolean(bool value);
  void unsigned_integer(std::uint64_t value);
  void signed_integer(std::int64_t value);
  void floating(double value);  // a non-finite value is written as null
  void number(const Number& value);
  void string(std::string_view value);
  void value(const Value& value);

  Style style() const { return style_; }

 private:
  void before_value();
  void newline_indent();

  std::string& out_;
  Style style_;
  int depth_ = 0;
  bool first_in_container_ = true;
  bool after_key_ = false;
};

// The JSON string literal of a text, quotes included.
std::string quote(std::string_view text);
// A value written whole.
std::string write(const Value& value, Style style = Style::Compact);

}  // namespace quorvin::json

namespace quorvin {

// An error's JSON form, as the page receives it: the display text as one JSON string value.
std::string serialize_launcher_error(const LauncherError& error);

}  // namespace quorvin
