/*
 * Parses Content-Type style values into a type, a subtype and parameters. A small cursor walks the
 * text, reading tokens and an optional quoted string per parameter. Spaces or tabs are allowed
 * only around the semicolons.
 */
#include "net/media_type.h"

#include <cstring>

namespace quorvin {

namespace {

bool is_token_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // The nul check is needed because strchr also finds the string's terminating nul.
  return c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool is_space(char c) { return c == ' ' || c == '\t'; }

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}
  bool done() const { return pos_ >= text_.size(); }
  char peek() const { return done() ? '\0' : text_[pos_]; }
  void skip_space() {
    while (!done() && is_space(text_[pos_])) ++pos_;
  }
  bool take(char c) {
    // peek returns '\0' at the end, so the done() check keeps take('\0') from matching past the
    // text.
    if (peek() != c || done()) return false;
    ++pos_;
    return true;
  }
  std::string_view token() {
    const std::size_t start = pos_;
    while (!done() && is_token_char(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }
  // A quoted string after its opening quote; nullopt when it never closes.
  std::optional<std::string> quoted_rest() {
    std::string out;
    while (!done()) {
      const char c = text_[pos_++];
      if (c == '"') return out;
      // A backslash takes the next byte literally, so "a\"b" keeps going and gives a"b; a
      // backslash as the last byte leaves the string unterminated.
      if (c == '\\') {
        if (done()) return std::nullopt;
        out += text_[pos_++];
      } else {
        out += c;
      }
    }
    return std::nullopt;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

// Compares exactly, so callers must pass a lower-case name.
std::optional<std::string> MediaType::parameter(std::string_view name) const {
  for (const auto& [key, value] : parameters) {
    if (key == name) return value;
  }
  return std::nullopt;
}

std::optional<MediaType> parse_media_type(std::string_view value) {
  for (char c : value) {
    const auto u = static_cast<unsigned char>(c);
    // Any byte outside tab and 0x20 to 0x7E rejects the whole value, including every byte above
    // 0x7E.
    if (!(u == '\t' || (u >= 0x20 && u <= 0x7E))) return std::nullopt;
  }
  Cursor in(value);
  MediaType result;
  in.skip_space();
  const auto type = in.token();
  if (type.empty() || !in.take('/')) return std::nullopt;
  const auto subtype = in.token();
  if (subtype.empty()) return std::nullopt;
  result.type = ascii_lower(type);
  result.subtype = ascii_lower(subtype);
  in.skip_space();
  while (!in.done()) {
    // No spaces are allowed around '=', and after a subtype or a parameter only ';' may follow:
    // "text/html x" and "a/b; c = d" give nothing.
    if (!in.take(';')) return std::nullopt;
    in.skip_space();
    if (in.done()) break;  // a trailing semicolon
    // Empty parameters such as the one in "a/b;;c=d" are skipped, and the next pass consumes the
    // extra semicolon.
    if (in.peek() == ';') continue;
    const auto name = in.token();
    if (name.empty() || !in.take('=')) return std::nullopt;
    std::string parameter_value;
    if (in.take('"')) {
      auto quoted = in.quoted_rest();
      if (!quoted) return std::nullopt;
      parameter_value = std::move(*quoted);
    } else {
      const auto token = in.token();
      if (token.empty()) return std::nullopt;
      parameter_value = std::string(token);
    }
    // Repeated names are all kept in order, and parameter() returns the first.
    result.parameters.emplace_back(ascii_lower(name), std::move(parameter_value));
    in.skip_space();
  }
  return result;
}

std::optional<std::string> content_type_charset(std::string_view value) {
  const auto media_type = parse_media_type(value);
  if (!media_type) return std::nullopt;
  return media_type->parameter("charset");
}

}  // namespace quorvin
