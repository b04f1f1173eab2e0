/*
 * Writes JSON text by appending tokens to a caller's string. Writer tracks the nesting depth,
 * whether the current container is still empty, and whether a key was just written; these drive
 * commas, newlines and indentation. Callers must pair each begin with its end and follow each key
 * with exactly one value. value() walks a generic Value recursively, and quote() and write() are
 * one-shot helpers over the same code.
 */
#include "json/writer.h"

#include <cmath>

#include "json/error.h"

namespace quorvin::json {

namespace {

void append_escaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    const char* short_form = nullptr;
    switch (c) {
      case '"': short_form = "\\\""; break;
      case '\\': short_form = "\\\\"; break;
      case '\b': short_form = "\\b"; break;
      case '\t': short_form = "\\t"; break;
      case '\n': short_form = "\\n"; break;
      case '\f': short_form = "\\f"; break;
      case '\r': short_form = "\\r"; break;
      default:
        // An ordinary byte skips the flush below and stays in the pending run.
        if (c >= 0x20) continue;
    }
    out.append(text.substr(start, i - start));
    if (short_form != nullptr) {
      out += short_form;
    } else {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
    start = i + 1;
  }
  out.append(text.substr(start));
  out += '"';
}

}  // namespace

void Writer::newline_indent() {
  out_ += '\n';
  out_.append(static_cast<std::size_t>(depth_) * 2, ' ');
}

// After a key, key() already wrote the separator. At depth 0 the value stands alone. Only array
// elements get a comma and, when pretty, a new line.
void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (depth_ == 0) return;
  // An array element.
  if (!first_in_container_) out_ += ',';
  if (style_ == Style::Pretty) newline_indent();
  first_in_container_ = false;
}

void Writer::begin_object() {
  before_value();
  out_ += '{';
  ++depth_;
  first_in_container_ = true;
}

void Writer::key(std::string_view name) {
  // Members write their own comma and line break here, so the value that follows only clears
  // after_key_ in before_value.
  if (!first_in_container_) out_ += ',';
  if (style_ == Style::Pretty) newline_indent();
  first_in_container_ = false;
  append_escaped(out_, name);
  out_ += style_ == Style::Pretty ? ": " : ":";
  after_key_ = true;
}

// A container that got no member closes on the same line as "{}" in both styles. Afterwards
// first_in_container_ is false, so a following sibling gets its comma.
void Writer::end_object() {
  --depth_;
  if (style_ == Style::Pretty && !first_in_container_) newline_indent();
  out_ += '}';
  first_in_container_ = false;
}

void Writer::begin_array() {
  before_value();
  out_ += '[';
  ++depth_;
  first_in_container_ = true;
}

void Writer::end_array() {
  --depth_;
  if (style_ == Style::Pretty && !first_in_container_) newline_indent();
  out_ += ']';
  first_in_container_ = false;
}

void Writer::null() {
  before_value();
  out_ += "null";
}

void Writer::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
}

void Writer::unsigned_integer(std::uint64_t value) {
  before_value();
  out_ += std::to_string(value);
}

void Writer::signed_integer(std::int64_t value) {
  before_value();
  out_ += std::to_string(value);
}

// JSON has no NaN or infinity, so these are written as null.
void Writer::floating(double value) {
  before_value();
  out_ += std::isfinite(value) ? format_float(value) : "null";
}

void Writer::number(const Number& value) {
  switch (value.form()) {
    case Number::Form::Unsigned: unsigned_integer(value.as_unsigned()); break;
    case Number::Form::Signed: signed_integer(value.as_signed()); break;
    case Number::Form::Float: floating(value.as_float()); break;
  }
}

void Writer::string(std::string_view value) {
  before_value();
  append_escaped(out_, value);
}

// Object members come out in the map's ascending key order, not the order in which they were
// inserted.
void Writer::value(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Null: null(); break;
    case Value::Kind::Bool: boolean(value.as_bool()); break;
    case Value::Kind::Number: number(value.as_number()); break;
    case Value::Kind::String: string(value.as_string()); break;
    case Value::Kind::Array:
      begin_array();
      for (const Value& item : value.as_array()) this->value(item);
      end_array();
      break;
    case Value::Kind::Object:
      begin_object();
      for (const auto& [name, member] : value.as_object()) {
        key(name);
        this->value(member);
      }
      end_object();
      break;
  }
}

std::string quote(std::string_view text) {
  std::string out;
  append_escaped(out, text);
  return out;
}

std::string write(const Value& value, Style style) {
  std::string out;
  Writer writer(out, style);
  writer.value(value);
  return out;
}

}  // namespace quorvin::json

namespace quorvin {

// Only the message text is written, as one quoted and escaped JSON string.
std::string serialize_launcher_error(const LauncherError& error) {
  return json::quote(error.message());
}

}  // namespace quorvin
