#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/launcher_error.h"

namespace quorvin::json {

// A reading error: the reader's message and, for errors met while reading a text, the place
// where reading stopped (line counted from 1, column in bytes; line 0 means no place).
struct Error {
  std::string message;
  std::size_t line = 0;
  std::size_t column = 0;

  bool has_position() const { return line != 0; }
  // The message followed by " at line L column C" when the error has a place.
  std::string text() const;
  // The error as the launcher's Json error, with text() as its display text.
  LauncherError to_launcher_error() const { return LauncherError::json(text()); }
};

// Syntax messages of the reader.
namespace message {
inline constexpr std::string_view kEofWhileParsingList = "EOF while parsing a list";
inline constexpr std::string_view kEofWhileParsingObject = "EOF while parsing an object";
inline constexpr std::string_view kEofWhileParsingString = "EOF while parsing a string";
inline constexpr std::string_view kEofWhileParsingValue = "EOF while parsing a value";
inline constexpr std::string_view kExpectedColon = "expected `:`";
inline constexpr std::string_view kExpectedListCommaOrEnd = "expected `,` or `]`";
inline constexpr std::string_view kExpectedObjectCommaOrEnd = "expected `,` or `}`";
inline constexpr std::string_view kExpectedSomeIdent = "expected ident";
inline constexpr std::string_view kExpectedSomeValue = "expected value";
inline constexpr std::string_view kInvalidEscape = "invalid escape";
inline constexpr std::string_view kInvalidNumber = "invalid number";
inline constexpr std::string_view kNumberOutOfRange = "number out of range";
inline constexpr std::string_view kInvalidUnicodeCodePoint = "invalid unicode code point";
inline constexpr std::string_view kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr std::string_view kKeyMustBeAString = "key must be a string";
inline constexpr std::string_view kLoneLeadingSurrogate = "lone leading surrogate in hex escape";
inline constexpr std::string_view kUnexpectedEndOfHexEscape = "unexpected end of hex escape";
inline constexpr std::string_view kTrailingComma = "trailing comma";
inline constexpr std::string_view kTrailingCharacters = "trailing characters";
inline constexpr std::string_view kRecursionLimitExceeded = "recursion limit exceeded";
}  // namespace message

// The found part of a type or value error: what the reader met.
namespace found {
std::string null();                       // "null"
std::string boolean(bool value);          // "boolean `true`"
std::string integer(std::uint64_t value);  // "integer `5`"
std::string integer(std::int64_t value);   // "integer `-1`"
std::string floating(double value);       // "floating point `2.5`"
std::string string(std::string_view value);  // "string \"a\"" (quoted as a debug text)
std::string sequence();                   // "sequence"
std::string map();                        // "map"
}  // namespace found

// Messages of the typed reading; `expected` is e.g. "a string", "u16", "struct ClientManifest".
std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);

// The shortest decimal text that reads back as the same double, always with a decimal point
// or an exponent ("2.5", "11.0", "1e300", "1.5e-7"). Used in found parts and by the writer.
std::string format_float(double value);

}  // namespace quorvin::json
