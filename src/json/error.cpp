/*
 * Builds the texts of JSON errors. These cover an optional line and column suffix, short
 * descriptions of a found value (strings are quoted with escapes), and messages for invalid types,
 * values, lengths and missing or duplicate fields. format_float prints a double as plain decimals
 * or in exponent form, depending on its magnitude.
 */
#include "json/error.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/utf8.h"
#include "json/escaped_characters.h"

namespace quorvin::json {

namespace {

// The text in double quotes as a debug text: \" \\ \t \r \n \0, and \u{hex} (lower-case
// digits, no leading zeros) for the characters that extend a grapheme or do not print.
std::string debug_quote(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    std::size_t len = decode_utf8(text, i, c);
    if (len == 0) {  // not UTF-8: shown as the replacement character
      out += "\xEF\xBF\xBD";
      // An invalid byte is replaced by itself, then decoding resumes at the next byte, so each bad
      // byte gives one replacement character.
      ++i;
      continue;
    }
    switch (c) {
      case U'"': out += "\\\""; break;
      case U'\\': out += "\\\\"; break;
      case U'\t': out += "\\t"; break;
      case U'\r': out += "\\r"; break;
      case U'\n': out += "\\n"; break;
      case U'\0': out += "\\0"; break;
      default:
        if (shown_as_unicode_escape(c)) {
          char buf[16];
          std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
          out += buf;
        } else {
          out.append(text.substr(i, len));
        }
    }
    i += len;
  }
  out += '"';
  return out;
}

}  // namespace

std::string Error::text() const {
  // A position is appended only when the error has one; otherwise the message stands alone.
  if (!has_position()) return message;
  return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

namespace found {
std::string null() { return "null"; }
std::string boolean(bool value) { return value ? "boolean `true`" : "boolean `false`"; }
std::string integer(std::uint64_t value) { return "integer `" + std::to_string(value) + "`"; }
std::string integer(std::int64_t value) { return "integer `" + std::to_string(value) + "`"; }
std::string floating(double value) { return "floating point `" + format_float(value) + "`"; }
std::string string(std::string_view value) { return "string " + debug_quote(value); }
std::string sequence() { return "sequence"; }
std::string map() { return "map"; }
}  // namespace found

std::string invalid_type(std::string_view found, std::string_view expected) {
  return "invalid type: " + std::string(found) + ", expected " + std::string(expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  return "invalid value: " + std::string(found) + ", expected " + std::string(expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

std::string missing_field(std::string_view key) { return "missing field `" + std::string(key) + "`"; }

std::string duplicate_field(std::string_view key) {
  return "duplicate field `" + std::string(key) + "`";
}

std::string format_float(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::string out;
  if (std::signbit(value)) {
    out += '-';
    value = -value;
  }
  // Zero is checked after the sign is removed, so -0.0 prints as "-0.0".
  if (value == 0) return out + "0.0";

  // Shortest round-trip digits and decimal exponent: d.ddde±x.
  char buf[64];
  // Without a precision, to_chars gives the shortest digits that read back as the same double, for
  // example "1.2345e+03".
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  std::size_t e_pos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_pos))
    if (c != '.') digits += c;
  int sci_exponent = std::stoi(std::string(sci.substr(e_pos + 1)));

  const int length = static_cast<int>(digits.size());
  const int k = sci_exponent - length + 1;  // value = digits * 10^k
  const int kk = length + k;                // 10^(kk-1) <= value < 10^kk
  // Whole numbers below 10^16 print with ".0"; for example, 100 gives digits "1", k 2 and kk 3, so
  // "100.0".
  if (k >= 0 && kk <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    out += digits.substr(0, static_cast<std::size_t>(kk));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else if (length == 1) {
    out += digits;
    out += 'e';
    out += std::to_string(kk - 1);
  } else {
    out += digits[0];
    out += '.';
    out += digits.substr(1);
    out += 'e';
    out += std::to_string(kk - 1);
  }
  return out;
}

}  // namespace quorvin::json
