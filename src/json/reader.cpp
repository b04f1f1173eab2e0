/*
 * Reads JSON text through a Reader that walks one string_view with a single byte index, index_,
 * and never goes back. Each step returns a bool; on failure it sets failed_ and error_, and the
 * place is worked out from index_ only then. Callers stop at the first false and read error().
 * read_value builds a generic Value, skip_value checks a value and passes over it, and the typed
 * steps (read_string, read_bool, read_unsigned, next_element/end_sequence,
 * next_key/member_colon/end_object) let a caller read a known shape piece by piece. Open arrays
 * and objects are counted down in remaining_depth_, which each container gives back when it
 * closes.
 */
#include "json/reader.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

#include "base/utf8.h"

namespace quorvin::json {

namespace {

// Whether a number text that a double cannot hold is too large (positive) or too small: the
// power of ten of its first non-zero digit, near enough to tell the two apart.
long long decimal_magnitude(std::string_view number) {
  // The text arrives without its sign. Examples: "12.5e3" gives exponent 3 plus two whole digits,
  // so 5; "0.00123e-400" gives -400 minus two leading fraction zeros, so -402; "123" gives 3.
  std::size_t e = number.find_first_of("eE");
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view digits = number.substr(e + 1);
    bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
    // The cap at 2^40 keeps a very long exponent from overflowing long long, while still being far
    // beyond any double's range.
    for (char c : digits) exponent = std::min<long long>(exponent * 10 + (c - '0'), 1LL << 40);
    if (negative) exponent = -exponent;
    number = number.substr(0, e);
  }
  std::size_t point = number.find('.');
  std::string_view whole = number.substr(0, point);
  // JSON allows no other leading zero, so a whole part other than "0" starts with a non-zero
  // digit, and its length is the magnitude.
  if (whole != "0") return exponent + static_cast<long long>(whole.size());
  std::string_view fraction = point == std::string_view::npos ? "" : number.substr(point + 1);
  std::size_t leading_zeros = std::min(fraction.find_first_not_of('0'), fraction.size());
  return exponent - static_cast<long long>(leading_zeros);
}

// Returns the digit's value from 0 to 15, or -1 for any byte that is not a hex digit.
int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}


// The found part of a number just read.
std::string number_found(const Number& n) {
  // Turns the number into the found text that matches its form, such as "integer `-1`", for use in
  // type errors.
  switch (n.form()) {
    case Number::Form::Unsigned: return found::integer(n.as_unsigned());
    case Number::Form::Signed: return found::integer(n.as_signed());
    case Number::Form::Float: return found::floating(n.as_float());
  }
  return {};
}

}  // namespace

Reader::Reader(std::string_view text) : text_(text) {}

// ---- places and errors ---------------------------------------------------------------------------

std::size_t Reader::line_column(std::size_t index, std::size_t& column) const {
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    if (text_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  column = index - line_start;
  return line;
}

// Places the error at index_, which usually lies just after the byte that was consumed and found
// wrong.
bool Reader::syntax_error(std::string_view message) {
  failed_ = true;
  error_.message = std::string(message);
  error_.line = line_column(index_, error_.column);
  return false;
}

// Used when the bad byte was only peeked and not consumed. Counting one past it makes the column
// that byte's 1-based place: at 'c' in "a\nbc" this gives column 2. At the end of the input, the
// place stays at the end.
bool Reader::syntax_error_ahead(std::string_view message) {
  failed_ = true;
  error_.message = std::string(message);
  error_.line = line_column(std::min(text_.size(), index_ + 1), error_.column);
  return false;
}

// Building a new Error resets line to 0, so the error has no place until place_error adds one.
bool Reader::fail(std::string message) {
  failed_ = true;
  error_ = Error{std::move(message)};
  return false;
}

void Reader::place_error() {
  // Only fills in a place that is missing. An error that already has a place, such as a syntax
  // error met while reading, keeps the place it had.
  if (failed_ && !error_.has_position()) error_.line = line_column(index_, error_.column);
}

// ---- bytes -----------------------------------------------------------------------------------------

std::optional<unsigned char> Reader::peek_after_whitespace() {
  // Skips only the four JSON whitespace bytes. index_ is left on the returned byte, which is not
  // consumed. Returns nullopt at the end of the text.
  while (index_ < text_.size()) {
    char c = text_[index_];
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return static_cast<unsigned char>(c);
    ++index_;
  }
  return std::nullopt;
}

void Reader::consume() { ++index_; }

bool Reader::end() {
  // Called after the top value; any byte that is not whitespace and remains after it is an error.
  if (peek_after_whitespace()) return syntax_error_ahead(message::kTrailingCharacters);
  return true;
}

// The caller has already consumed the first letter. Each byte checked is consumed even when it is
// wrong, so the error falls after it; "nul" at the end of the text gives EOF while parsing a
// value.
bool Reader::parse_ident(std::string_view rest) {
  for (char expected : rest) {
    if (index_ >= text_.size()) return syntax_error(message::kEofWhileParsingValue);
    char next = text_[index_++];
    if (next != expected) return syntax_error(message::kExpectedSomeIdent);
  }
  return true;
}

// ---- strings ---------------------------------------------------------------------------------------

// Four hexadecimal digits of a \u escape. With fewer than four bytes left in the whole input,
// the string ends early, whatever those bytes are, and the error is placed at the end. Otherwise
// the digits are read one at a time: reading stops at the first character that is not one, and
// the error is placed there.
bool Reader::decode_hex_escape(std::uint16_t& out) {
  if (text_.size() - index_ < 4) {
    index_ = text_.size();
    return syntax_error(message::kEofWhileParsingString);
  }
  int value = 0;
  for (int k = 0; k < 4; ++k) {
    int digit = hex_value(static_cast<unsigned char>(text_[index_++]));
    if (digit < 0) return syntax_error(message::kInvalidEscape);
    value = value * 16 + digit;
  }
  // Four hex digits are at most 0xFFFF, so the cast loses nothing.
  out = static_cast<std::uint16_t>(value);
  return true;
}

bool Reader::parse_escape(std::string& out) {
  if (index_ >= text_.size()) return syntax_error(message::kEofWhileParsingString);
  char c = text_[index_++];
  switch (c) {
    case '"': out += '"'; return true;
    case '\\': out += '\\'; return true;
    case '/': out += '/'; return true;
    case 'b': out += '\b'; return true;
    case 'f': out += '\f'; return true;
    case 'n': out += '\n'; return true;
    case 'r': out += '\r'; return true;
    case 't': out += '\t'; return true;
    case 'u': break;
    default: return syntax_error(message::kInvalidEscape);
  }
  std::uint16_t first = 0;
  if (!decode_hex_escape(first)) return false;
  // A trailing-range unit (DC00–DFFF) with no leading one before it is rejected here, using the
  // message text as it stands.
  if (first >= 0xDC00 && first <= 0xDFFF) return syntax_error(message::kLoneLeadingSurrogate);
  // Outside the surrogate ranges the unit is a code point of its own, and it is appended as one to
  // three UTF-8 bytes.
  if (first < 0xD800 || first > 0xDBFF) {
    append_utf8(out, static_cast<char32_t>(first));
    return true;
  }
  // A leading surrogate: a trailing one must follow as \uXXXX.
  if (index_ >= text_.size()) return syntax_error(message::kEofWhileParsingString);
  // The wrong byte is consumed first, so the error is placed just after it.
  if (text_[index_] != '\\') {
    ++index_;
    return syntax_error(message::kUnexpectedEndOfHexEscape);
  }
  ++index_;
  if (index_ >= text_.size()) return syntax_error(message::kEofWhileParsingString);
  if (text_[index_] != 'u') {
    ++index_;
    return syntax_error(message::kUnexpectedEndOfHexEscape);
  }
  ++index_;
  std::uint16_t second = 0;
  if (!decode_hex_escape(second)) return false;
  if (second < 0xDC00 || second > 0xDFFF) return syntax_error(message::kLoneLeadingSurrogate);
  append_utf8(out, static_cast<char32_t>(
      ((static_cast<std::uint32_t>(first - 0xD800) << 10) | (second - 0xDC00)) + 0x10000));
  return true;
}

// The rest of a string whose opening quote was consumed, unescaped into `out`.
bool Reader::parse_string_body(std::string& out) {
  // start marks the first byte of the run of plain bytes not yet copied. Each run is appended in
  // one piece when a quote or backslash ends it.
  out.clear();
  std::size_t start = index_;
  while (true) {
    while (index_ < text_.size()) {
      unsigned char c = static_cast<unsigned char>(text_[index_]);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++index_;
    }
    if (index_ == text_.size()) return syntax_error(message::kEofWhileParsingString);
    char c = text_[index_];
    if (c == '"') {
      out.append(text_.substr(start, index_ - start));
      ++index_;
      // UTF-8 is checked once over the whole unescaped text, so a bad raw byte is reported after
      // the closing quote. Escapes always append valid UTF-8.
      if (!is_valid_utf8(out)) return syntax_error(message::kInvalidUnicodeCodePoint);
      return true;
    }
    if (c == '\\') {
      out.append(text_.substr(start, index_ - start));
      ++index_;
      if (!parse_escape(out)) return false;
      start = index_;
      continue;
    }
    // The control byte is consumed before reporting, so the place falls just after it.
    ++index_;
    return syntax_error(message::kControlCharacter);
  }
}

// Reads over the rest of a string without keeping or checking its text.
bool Reader::skip_string_body() {
  // Follows the same scan as parse_string_body but copies nothing. It checks neither UTF-8 nor
  // surrogate pairing, so it passes strings that parse_string_body rejects.
  while (true) {
    while (index_ < text_.size()) {
      unsigned char c = static_cast<unsigned char>(text_[index_]);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++index_;
    }
    if (index_ == text_.size()) return syntax_error(message::kEofWhileParsingString);
    char c = text_[index_];
    if (c == '"') {
      ++index_;
      return true;
    }
    if (c != '\\') return syntax_error(message::kControlCharacter);
    ++index_;
    if (index_ >= text_.size()) return syntax_error(message::kEofWhileParsingString);
    char e = text_[index_++];
    switch (e) {
      case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': break;
      case 'u': {
        std::uint16_t ignored = 0;
        if (!decode_hex_escape(ignored)) return false;
        break;
      }
      default: return syntax_error(message::kInvalidEscape);
    }
  }
}

// ---- numbers ---------------------------------------------------------------------------------------

// The double nearest to the number text read since number_start_ (its digits, without the
// sign), rounded once. A value too large for a double is out of range; one too small is zero.
bool Reader::float_from_text(bool positive, double& out) {
  // number_start_ was set after any minus sign, so the text holds only digits, point and exponent.
  // Example: "-1.5e3" converts "1.5e3" to 1500, which becomes -1500.
  const char* first = text_.data() + number_start_;
  const char* last = text_.data() + index_;
  double value = 0;
  auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
  // from_chars reports result_out_of_range for a text too small for a double as well as one too
  // large. The sign of decimal_magnitude tells which case this is.
  if (error == std::errc::result_out_of_range) {
    if (decimal_magnitude(std::string_view(first, static_cast<std::size_t>(last - first))) > 0)
      return syntax_error(message::kNumberOutOfRange);
    value = 0;
  } else if (error != std::errc() || end != last) {
    return syntax_error(message::kInvalidNumber);  // the scan above admits only JSON numbers
  }
  out = positive ? value : -value;
  return true;
}

bool Reader::parse_exponent(bool positive, std::uint64_t significand, double& out) {
  // The exponent is computed here only to catch int overflow. The value itself comes from
  // float_from_text over the whole text.
  ++index_;  // 'e' or 'E'
  bool positive_exponent = true;
  if (index_ < text_.size() && (text_[index_] == '+' || text_[index_] == '-')) {
    positive_exponent = text_[index_] == '+';
    ++index_;
  }
  // A sign with nothing after it ends the input inside the value.
  if (index_ >= text_.size()) return syntax_error(message::kEofWhileParsingValue);
  char next = text_[index_++];
  // The byte that is not a digit is consumed before reporting, so the error falls after it.
  if (next < '0' || next > '9') return syntax_error(message::kInvalidNumber);
  int exponent = next - '0';
  while (index_ < text_.size() && text_[index_] >= '0' && text_[index_] <= '9') {
    int digit = text_[index_] - '0';
    ++index_;
    // Checks before multiplying, so exponent * 10 + digit never overflows. With a 32-bit int, this
    // trips from 2147483648 upward.
    if (exponent > std::numeric_limits<int>::max() / 10 ||
        (exponent == std::numeric_limits<int>::max() / 10 &&
         digit > std::numeric_limits<int>::max() % 10)) {
      // The exponent overflows: an error for a non-zero value growing, zero otherwise.
      if (significand != 0 && positive_exponent) return syntax_error(message::kNumberOutOfRange);
      while (index_ < text_.size() && text_[index_] >= '0' && text_[index_] <= '9') ++index_;
      // A shrinking exponent, or an all-zero significand, gives zero, and a negative number keeps
      // the minus sign as -0.0.
      out = positive ? 0.0 : -0.0;
      return true;
    }
    exponent = exponent * 10 + digit;
  }
  return float_from_text(positive, out);
}

// significand only needs to be non-zero when any digit is. Setting bit 0 keeps it that way for a
// text such as "0.001".
bool Reader::parse_decimal(bool positive, std::uint64_t significand, double& out) {
  ++index_;  // '.'
  bool digits = false;
  while (index_ < text_.size() && text_[index_] >= '0' && text_[index_] <= '9') {
    // Only whether the digits are all zero matters to the exponent's overflow rule.
    if (text_[index_] != '0') significand |= 1;
    ++index_;
    digits = true;
  }
  // "1." followed by a byte that is not a digit is an invalid number; "1." at the end of the text
  // ends inside the value.
  if (!digits) {
    if (index_ < text_.size()) return syntax_error_ahead(message::kInvalidNumber);
    return syntax_error_ahead(message::kEofWhileParsingValue);
  }
  if (index_ < text_.size() && (text_[index_] == 'e' || text_[index_] == 'E'))
    return parse_exponent(positive, significand, out);
  return float_from_text(positive, out);
}

// Reached when the integer part overflows 64 bits. The rest of the digits are only skipped, then
// the whole text is converted. Example: 18446744073709551616 becomes about 1.8446744073709552e19.
bool Reader::parse_long_integer(bool positive, std::uint64_t significand, double& out) {
  while (true) {
    char c = index_ < text_.size() ? text_[index_] : '\0';
    if (c >= '0' && c <= '9') {
      ++index_;
    } else if (c == '.') {
      return parse_decimal(positive, significand, out);
    } else if (c == 'e' || c == 'E') {
      return parse_exponent(positive, significand, out);
    } else {
      return float_from_text(positive, out);
    }
  }
}

// Picks the form: a fraction or exponent gives Float, a plain positive integer gives Unsigned, and
// a plain negative one gives Signed when it fits.
bool Reader::parse_integer_tail(bool positive, std::uint64_t significand, Number& out) {
  char c = index_ < text_.size() ? text_[index_] : '\0';
  double f = 0;
  if (c == '.') {
    if (!parse_decimal(positive, significand, f)) return false;
    out = Number::from_float(f);
  } else if (c == 'e' || c == 'E') {
    if (!parse_exponent(positive, significand, f)) return false;
    out = Number::from_float(f);
  } else if (positive) {
    out = Number::from_unsigned(significand);
  } else {
    // The subtraction wraps modulo 2^64. For significand 2^63 the cast gives INT64_MIN, which is
    // Signed. For 2^63 + 1 it gives 2^63 - 1, which is not negative, so it goes to Float. For 0
    // ("-0") it gives 0, so "-0" becomes Float -0.0.
    std::int64_t negated = static_cast<std::int64_t>(0 - significand);
    // Beyond the signed range, and minus zero, become floating point.
    if (negated >= 0) {
      if (!float_from_text(positive, f)) return false;
      out = Number::from_float(f);
    } else {
      out = Number::from_signed(negated);
    }
  }
  return true;
}

// A number after its optional minus sign was consumed.
bool Reader::parse_number(bool positive, Number& out) {
  // number_start_ is the first digit, which float_from_text and the long and fraction paths use
  // later.
  if (index_ >= text_.size()) return syntax_error(message::kEofWhileParsingValue);
  number_start_ = index_;
  char first = text_[index_++];
  // A leading zero followed by a digit, as in "01", is rejected, placed at that second digit.
  if (first == '0') {
    if (index_ < text_.size() && text_[index_] >= '0' && text_[index_] <= '9')
      return syntax_error_ahead(message::kInvalidNumber);
    return parse_integer_tail(positive, 0, out);
  }
  if (first < '1' || first > '9') return syntax_error(message::kInvalidNumber);
  std::uint64_t significand = static_cast<std::uint64_t>(first - '0');
  while (index_ < text_.size() && text_[index_] >= '0' && text_[index_] <= '9') {
    std::uint64_t digit = static_cast<std::uint64_t>(text_[index_] - '0');
    // The check comes before multiplying. With max 18446744073709551615, significand
    // 1844674407370955161 takes digit 5, the last value that fits, but digit 6 overflows.
    if (significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
      double f = 0;
      // index_ still points at the digit that would overflow, so parse_long_integer scans it
      // again.
      if (!parse_long_integer(positive, significand, f)) return false;
      out = Number::from_float(f);
      return true;
    }
    ++index_;
    significand = significand * 10 + digit;
  }
  return parse_integer_tail(positive, significand, out);
}

// Unlike parse_exponent, the end of input after 'e' or a sign gives invalid number here, because
// next becomes '\0'.
bool Reader::skip_exponent() {
  ++index_;
  if (index_ < text_.size() && (text_[index_] == '+' || text_[index_] == '-')) ++index_;
  char next = index_ < text_.size() ? text_[index_] : '\0';
  // Consumes the byte even when it is not a digit, so the error is placed after it, as in
  // parse_exponent.
  if (index_ < text_.size()) ++index_;
  if (next < '0' || next > '9') return syntax_error(message::kInvalidNumber);
  while (index_ < text_.size() && text_[index_] >= '0' && text_[index_] <= '9') ++index_;
  return true;
}

bool Reader::skip_decimal() {
  ++index_;
  bool digits = false;
  while (index_ < text_.size() && text_[index_] >= '0' && text_[index_] <= '9') {
    ++index_;
    digits = true;
  }
  // "1." is an invalid number here even at the end of the input, where parse_decimal reports EOF
  // instead.
  if (!digits) return syntax_error_ahead(message::kInvalidNumber);
  if (index_ < text_.size() && (text_[index_] == 'e' || text_[index_] == 'E')) return skip_exponent();
  return true;
}

// Reads over a number (after its optional minus sign) without computing it.
bool Reader::skip_number() {
  // The caller has already consumed any minus sign. At the end of the input, first is '\0', which
  // falls to invalid number.
  char first = index_ < text_.size() ? text_[index_] : '\0';
  if (index_ < text_.size()) ++index_;
  if (first == '0') {
    if (index_ < text_.size() && text_[index_] >= '0' && text_[index_] <= '9')
      return syntax_error_ahead(message::kInvalidNumber);
  } else if (first >= '1' && first <= '9') {
    while (index_ < text_.size() && text_[index_] >= '0' && text_[index_] <= '9') ++index_;
  } else {
    return syntax_error(message::kInvalidNumber);
  }
  char c = index_ < text_.size() ? text_[index_] : '\0';
  if (c == '.') return skip_decimal();
  if (c == 'e' || c == 'E') return skip_exponent();
  return true;
}

// ---- typed values ----------------------------------------------------------------------------------

bool Reader::fail_invalid_type_ahead(std::string_view expected) {
  // Reads a whole scalar so that it can be named in the message. Example: for expected "a string"
  // and the text 5, the found part is "integer `5`". A syntax error while reading that scalar is
  // reported instead.
  auto peek = peek_after_whitespace();
  std::string what;
  switch (peek.value_or('\0')) {
    case 'n':
      ++index_;
      if (!parse_ident("ull")) return false;
      what = found::null();
      break;
    case 't':
      ++index_;
      if (!parse_ident("rue")) return false;
      what = found::boolean(true);
      break;
    case 'f':
      ++index_;
      if (!parse_ident("alse")) return false;
      what = found::boolean(false);
      break;
    case '-':
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9': {
      bool positive = *peek != '-';
      if (!positive) ++index_;
      Number n;
      if (!parse_number(positive, n)) return false;
      what = number_found(n);
      break;
    }
    case '"': {
      ++index_;
      std::string s;
      if (!parse_string_body(s)) return false;
      what = found::string(s);
      break;
    }
    // For a container only its opening byte is looked at. The byte is not consumed, so the place
    // falls at it.
    case '[': what = found::sequence(); break;
    case '{': what = found::map(); break;
    default: return syntax_error_ahead(message::kExpectedSomeValue);
  }
  // The type error is made without a place, then placed at index_, which is just past the scalar
  // that was read.
  fail(invalid_type(what, expected));
  place_error();
  return false;
}

// A string is read into out; anything else present, and valid, becomes a type error naming what
// was found.
bool Reader::read_string(std::string& out, std::string_view expected) {
  auto peek = peek_after_whitespace();
  if (!peek) return syntax_error_ahead(message::kEofWhileParsingValue);
  if (*peek != '"') return fail_invalid_type_ahead(expected);
  ++index_;
  return parse_string_body(out);
}

bool Reader::read_bool(bool& out, std::string_view expected) {
  auto peek = peek_after_whitespace();
  if (!peek) return syntax_error_ahead(message::kEofWhileParsingValue);
  if (*peek == 't') {
    ++index_;
    if (!parse_ident("rue")) return false;
    out = true;
    return true;
  }
  if (*peek == 'f') {
    ++index_;
    if (!parse_ident("alse")) return false;
    out = false;
    return true;
  }
  return fail_invalid_type_ahead(expected);
}

// max bounds the result, for example 65535 for a u16. "70000" then gives an invalid value, "-1"
// (Signed) an invalid value, and "1.5" or "-0" (both Float) an invalid type.
bool Reader::read_unsigned(std::uint64_t& out, std::uint64_t max, std::string_view expected) {
  auto peek = peek_after_whitespace();
  if (!peek) return syntax_error_ahead(message::kEofWhileParsingValue);
  bool positive = true;
  if (*peek == '-') {
    positive = false;
  } else if (*peek < '0' || *peek > '9') {
    return fail_invalid_type_ahead(expected);
  }
  if (!positive) ++index_;
  Number n;
  if (!parse_number(positive, n)) return false;
  switch (n.form()) {
    case Number::Form::Unsigned:
      if (n.as_unsigned() <= max) {
        out = n.as_unsigned();
        return true;
      }
      fail(invalid_value(found::integer(n.as_unsigned()), expected));
      break;
    case Number::Form::Signed:
      fail(invalid_value(found::integer(n.as_signed()), expected));
      break;
    case Number::Form::Float:
      fail(invalid_type(found::floating(n.as_float()), expected));
      break;
  }
  place_error();
  return false;
}

// Consumes only a null. Any other value, or the end of the input, is left for the caller's next
// read with is_null false, so the EOF is reported there.
bool Reader::read_null_or_value(bool& is_null) {
  auto peek = peek_after_whitespace();
  is_null = false;
  if (peek == 'n') {
    ++index_;
    if (!parse_ident("ull")) return false;
    is_null = true;
  }
  return true;
}

// ---- containers ------------------------------------------------------------------------------------

bool Reader::enter_nesting() {
  // remaining_depth_ is counted down before the check, so starting from N allows N - 1 containers
  // open at once. On failure the decrement is undone, which leaves the count balanced.
  if (--remaining_depth_ == 0) {
    ++remaining_depth_;
    return syntax_error_ahead(message::kRecursionLimitExceeded);
  }
  return true;
}

void Reader::leave_nesting() { ++remaining_depth_; }

// Called before each element, with first true at the start. true with has_element false means ']'
// is next; it is not consumed, and end_sequence consumes it. In "[,1]" the comma passes as the
// first element, and the caller's value read then rejects it.
bool Reader::next_element(bool& first, bool& has_element) {
  has_element = false;
  auto peek = peek_after_whitespace();
  if (!peek) return syntax_error_ahead(message::kEofWhileParsingList);
  if (*peek == ']') return true;
  if (*peek == ',' && !first) {
    ++index_;
    peek = peek_after_whitespace();
  } else if (first) {
    first = false;
  } else {
    return syntax_error_ahead(message::kExpectedListCommaOrEnd);
  }
  if (!peek) return syntax_error_ahead(message::kEofWhileParsingValue);
  // A comma directly followed by ']' is a trailing comma, as in "[1,]".
  if (*peek == ']') return syntax_error_ahead(message::kTrailingComma);
  has_element = true;
  return true;
}

// Works like next_element for objects, but also reads the key into key. After it, member_colon and
// then the member's value must be read.
bool Reader::next_key(bool& first, bool& has_member, std::string& key) {
  has_member = false;
  auto peek = peek_after_whitespace();
  if (!peek) return syntax_error_ahead(message::kEofWhileParsingObject);
  if (*peek == '}') return true;
  if (*peek == ',' && !first) {
    ++index_;
    peek = peek_after_whitespace();
  } else if (first) {
    first = false;
  } else {
    return syntax_error_ahead(message::kExpectedObjectCommaOrEnd);
  }
  if (!peek) return syntax_error_ahead(message::kEofWhileParsingValue);
  if (*peek == '}') return syntax_error_ahead(message::kTrailingComma);
  if (*peek != '"') return syntax_error_ahead(message::kKeyMustBeAString);
  ++index_;
  if (!parse_string_body(key)) return false;
  has_member = true;
  return true;
}

bool Reader::member_colon() {
  auto peek = peek_after_whitespace();
  if (!peek) return syntax_error_ahead(message::kEofWhileParsingObject);
  if (*peek != ':') return syntax_error_ahead(message::kExpectedColon);
  ++index_;
  return true;
}

// When called with elements still left, a comma before ']' is a trailing comma. Any other comma is
// trailing characters: stopping after 1 in "[1,2]" consumes ',' and then meets '2'.
bool Reader::end_sequence() {
  auto peek = peek_after_whitespace();
  if (!peek) return syntax_error_ahead(message::kEofWhileParsingList);
  if (*peek == ']') {
    ++index_;
    return true;
  }
  if (*peek == ',') {
    ++index_;
    if (peek_after_whitespace() == ']') return syntax_error_ahead(message::kTrailingComma);
    return syntax_error_ahead(message::kTrailingCharacters);
  }
  return syntax_error_ahead(message::kTrailingCharacters);
}

bool Reader::end_object() {
  auto peek = peek_after_whitespace();
  if (!peek) return syntax_error_ahead(message::kEofWhileParsingObject);
  if (*peek == '}') {
    ++index_;
    return true;
  }
  // Any comma here is reported as a trailing comma, whatever comes after it.
  if (*peek == ',') return syntax_error_ahead(message::kTrailingComma);
  return syntax_error_ahead(message::kExpectedObjectCommaOrEnd);
}

// ---- whole values ----------------------------------------------------------------------------------

bool Reader::skip_value() {
  // Checks syntax and nesting only. It builds nothing and makes no UTF-8 check of strings.
  auto peek = peek_after_whitespace();
  if (!peek) return syntax_error_ahead(message::kEofWhileParsingValue);
  switch (*peek) {
    case 'n': ++index_; return parse_ident("ull");
    case 't': ++index_; return parse_ident("rue");
    case 'f': ++index_; return parse_ident("alse");
    case '-': ++index_; return skip_number();
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9': return skip_number();
    case '"': ++index_; return skip_string_body();
    case '[': {
      if (!enter_nesting()) return false;
      ++index_;
      bool first = true;
      bool ok = true;
      while (true) {
        auto p = peek_after_whitespace();
        if (!p) {
          ok = syntax_error_ahead(message::kEofWhileParsingList);
          break;
        }
        if (*p == ']') {
          ++index_;
          break;
        }
        if (!first) {
          if (*p != ',') {
            ok = syntax_error_ahead(message::kExpectedListCommaOrEnd);
            break;
          }
          // So "[1,]" gives expected value here, where read_value gives trailing comma.
          ++index_;  // a value must follow the comma, even before ']'
        }
        first = false;
        if (!skip_value()) {
          ok = false;
          break;
        }
      }
      // Runs on every path once enter_nesting has succeeded, so the depth is restored even after
      // an error.
      leave_nesting();
      return ok;
    }
    case '{': {
      if (!enter_nesting()) return false;
      ++index_;
      bool first = true;
      bool ok = true;
      while (true) {
        auto p = peek_after_whitespace();
        if (!p) {
          ok = syntax_error_ahead(message::kEofWhileParsingObject);
          break;
        }
        if (*p == '}') {
          ++index_;
          break;
        }
        if (!first) {
          if (*p != ',') {
            ok = syntax_error_ahead(message::kExpectedObjectCommaOrEnd);
            break;
          }
          ++index_;
          p = peek_after_whitespace();
        }
        first = false;
        if (!p) {
          ok = syntax_error_ahead(message::kEofWhileParsingObject);
          break;
        }
        if (*p != '"') {
          ok = syntax_error_ahead(message::kKeyMustBeAString);
          break;
        }
        ++index_;
        // Order matters: the key, then the colon, then the value, and the first failure stops the
        // rest.
        if (!skip_string_body() || !member_colon() || !skip_value()) {
          ok = false;
          break;
        }
      }
      leave_nesting();
      return ok;
    }
    default: return syntax_error_ahead(message::kExpectedSomeValue);
  }
}

bool Reader::read_value(Value& out) {
  auto peek = peek_after_whitespace();
  if (!peek) return syntax_error_ahead(message::kEofWhileParsingValue);
  switch (*peek) {
    case 'n':
      ++index_;
      if (!parse_ident("ull")) return false;
      // A default Value stands for JSON null here.
      out = Value();
      return true;
    case 't':
      ++index_;
      if (!parse_ident("rue")) return false;
      out = Value(true);
      return true;
    case 'f':
      ++index_;
      if (!parse_ident("alse")) return false;
      out = Value(false);
      return true;
    case '-':
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9': {
      bool positive = *peek != '-';
      if (!positive) ++index_;
      Number n;
      if (!parse_number(positive, n)) return false;
      out = Value(n);
      return true;
    }
    case '"': {
      ++index_;
      std::string s;
      if (!parse_string_body(s)) return false;
      out = Value(std::move(s));
      return true;
    }
    case '[': {
      if (!enter_nesting()) return false;
      ++index_;
      Value::Array array;
      bool first = true;
      bool ok = true;
      while (true) {
        bool has = false;
        if (!next_element(first, has)) {
          ok = false;
          break;
        }
        if (!has) break;
        Value item;
        if (!read_value(item)) {
          ok = false;
          break;
        }
        array.push_back(std::move(item));
      }
      leave_nesting();
      // leave_nesting runs before end_sequence, so the depth is given back on every path.
      if (!ok || !end_sequence()) return false;
      out = Value(std::move(array));
      return true;
    }
    case '{': {
      if (!enter_nesting()) return false;
      ++index_;
      Value::Object object;
      bool first = true;
      bool ok = true;
      while (true) {
        bool has = false;
        std::string key;
        if (!next_key(first, has, key)) {
          ok = false;
          break;
        }
        if (!has) break;
        Value member;
        if (!member_colon() || !read_value(member)) {
          ok = false;
          break;
        }
        // If a key appears twice, the later member replaces the earlier one.
        object.insert_or_assign(std::move(key), std::move(member));
      }
      leave_nesting();
      // The closing '}' is read only after the loop saw it, so end_object consumes it.
      if (!ok || !end_object()) return false;
      out = Value(std::move(object));
      return true;
    }
    default: return syntax_error_ahead(message::kExpectedSomeValue);
  }
}

// Reads one value and requires only whitespace after it. Either failure becomes the launcher's
// Json error through Error::to_launcher_error.
Result<Value> parse_value(std::string_view text) {
  Reader reader(text);
  Value value;
  if (!reader.read_value(value) || !reader.end()) return reader.error().to_launcher_error();
  return value;
}

}  // namespace quorvin::json
