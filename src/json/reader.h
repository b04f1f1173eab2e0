#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "json/error.h"
#include "json/value.h"

namespace quorvin::json {

// Arrays and objects nest at most this deep; the outermost one counts as one level.
inline constexpr int kMaxNesting = 127;

// The strict streaming reader. It reads one value at a time, in the order a typed record asks
// for them, so a type error early in a document is reported before a syntax error later on.
// Strings are checked to be UTF-8 where their text is used (keys, read strings); the strings
// inside skipped values are not.
//
// Every operation returns false on failure and leaves the error in error(). Errors of the typed
// layer (invalid type, duplicate field...) are raised without a place with fail() and given the
// current place by place_error(), as the operation that read the offending value ends.
class Reader {
 public:
  explicit Reader(std::string_view text);

  // --- values -----------------------------------------------------------------------------
  // A string value; anything else fails as an invalid type naming `expected`.
  bool read_string(std::string& out, std::string_view expected = "a string");
  bool read_bool(bool& out, std::string_view expected = "a boolean");
  // An integer from 0 to `max`; a larger or negative integer fails as an invalid value, a
  // floating-point number or another kind as an invalid type, both naming `expected` ("u16").
  bool read_unsigned(std::uint64_t& out, std::uint64_t max, std::string_view expected);
  // Any value, as a generic Value.
  bool read_value(Value& out);
  // Reads over one well-formed value of any kind.
  bool skip_value();
  // For optional values: consumes `null` and sets `is_null`, or leaves the value in place.
  bool read_null_or_value(bool& is_null);
  // After the document: only JSON white space may follow.
  bool end();

  // --- containers (the building blocks of sequences and records) ---------------------------
  // The next byte after white space, or nullopt at the end of the text.
  std::optional<unsigned char> peek_after_whitespace();
  // Consumes one byte (after peek_after_whitespace returned it).
  void consume();
  // Enters one nesting level before an array or object is opened; fails past kMaxNesting.
  bool enter_nesting();
  void leave_nesting();
  // Moves to the next element of an array whose '[' was consumed: `has_element` false at ']'.
  bool next_element(bool& first, bool& has_element);
  // Moves to the next member of an object whose '{' was consumed and reads its key:
  // `has_member` false at '}'. The ':' is read by member_colon().
  bool next_key(bool& first, bool& has_member, std::string& key);
  bool member_colon();
  // The closing ']' or '}' after the last element or member that was read.
  bool end_sequence();
  bool end_object();
  // Fails with an invalid type for the value ahead (consuming a scalar to describe it).
  bool fail_invalid_type_ahead(std::string_view expected);

  // --- errors -------------------------------------------------------------------------------
  // Raises a syntax error at the last byte read, or at the next byte.
  bool syntax_error(std::string_view message);
  bool syntax_error_ahead(std::string_view message);
  // Raises an error without a place.
  bool fail(std::string message);
  // Gives a pending error without a place the current place (after the last byte read).
  void place_error();
  // Puts back an error saved from error() (after a closing step that may have replaced it).
  void restore_error(Error error) {
    failed_ = true;
    error_ = std::move(error);
  }
  const Error& error() const { return error_; }
  bool failed() const { return failed_; }

  std::size_t offset() const { return index_; }

 private:
  std::size_t line_column(std::size_t index, std::size_t& column) const;
  bool parse_ident(std::string_view rest);
  bool parse_string_body(std::string& out);
  bool skip_string_body();
  bool parse_escape(std::string& out);
  bool decode_hex_escape(std::uint16_t& out);
  bool parse_number(bool positive, Number& out);
  bool parse_integer_tail(bool positive, std::uint64_t significand, Number& out);
  bool parse_long_integer(bool positive, std::uint64_t significand, double& out);
  bool parse_decimal(bool positive, std::uint64_t significand, double& out);
  bool parse_exponent(bool positive, std::uint64_t significand, double& out);
  bool float_from_text(bool positive, double& out);
  bool skip_number();
  bool skip_decimal();
  bool skip_exponent();

  std::string_view text_;
  std::size_t index_ = 0;
  std::size_t number_start_ = 0;  // first digit of the number being read
  int remaining_depth_ = kMaxNesting + 1;
  Error error_;
  bool failed_ = false;
};

// A whole text as one generic value (only white space may follow it).
Result<Value> parse_value(std::string_view text);

}  // namespace quorvin::json
