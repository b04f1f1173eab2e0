/*
 * Binds typed records to JSON, either while streaming through a Reader or from an already parsed
 * Value. read_record peeks at the next byte to choose between the positional array form
 * (visit_sequence) and the keyed object form (visit_object), and each member is handed to
 * record.read by its declaration index. record.required decides whether absent members are errors
 * or keep their defaults. record_from_value applies the same rules to a Value and returns its
 * error through the out parameter instead of the reader. The rest converts scalar Values and
 * builds the texts of errors.
 */
#include "json/record.h"

#include <vector>

namespace quorvin::json {

namespace {

// The expected text of a record: a record named "Point" gives "struct Point".
std::string struct_expected(std::string_view name) { return "struct " + std::string(name); }

// Compares each key of the record byte for byte in declaration order, so the first equal key wins;
// cost grows with count, and an unknown key gives nullopt.
std::optional<std::size_t> index_of(const detail::RecordView& record, std::string_view key) {
  for (std::size_t i = 0; i < record.count; ++i)
    if (record.key(record.spec, i) == key) return i;
  return std::nullopt;
}

// The members of an array, in declaration order.
bool visit_sequence(Reader& reader, const detail::RecordView& record, void* out) {
  // `first` is in/out state passed to every next_element call, so the reader knows whether an
  // element was already read in this array.
  bool first = true;
  for (std::size_t i = 0; i < record.count; ++i) {
    bool has = false;
    if (!reader.next_element(first, has)) return false;
    // The array ended early: a required 3-member record "Point" given [1] fails at i = 1 with an
    // invalid length expecting "struct Point with 3 elements".
    if (!has) {
      if (record.required)
        return reader.fail(invalid_length(i, struct_expected(record.name) + " with " +
                                                 std::to_string(record.count) + " elements"));
      continue;  // the member keeps its default
    }
    // record.read reads the value of member i from the reader and stores it through `out`.
    if (!record.read(record.spec, i, reader, out)) return false;
  }
  return true;
}

// The members of an object, in document order; unknown keys are skipped with their values.
bool visit_object(Reader& reader, const detail::RecordView& record, void* out) {
  // Marks the members already set, both to reject a second occurrence of a key and to find the
  // members that never appeared.
  std::vector<bool> filled(record.count, false);
  bool first = true;
  std::string key;
  while (true) {
    bool has = false;
    if (!reader.next_key(first, has, key)) return false;
    if (!has) break;
    std::optional<std::size_t> index = index_of(record, key);
    // An unknown key still needs its ':' and value consumed; skip_value reads over the value
    // without checking the UTF-8 of the strings inside it.
    if (!index) {
      if (!reader.member_colon() || !reader.skip_value()) return false;
      continue;
    }
    // The duplicate is caught before its ':' is read, so the error has no place until read_record
    // gives it one.
    if (filled[*index]) return reader.fail(duplicate_field(key));
    if (!reader.member_colon() || !record.read(record.spec, *index, reader, out)) return false;
    filled[*index] = true;
  }
  // Only required records check this; the first unset member in declaration order is the one
  // reported.
  if (record.required) {
    for (std::size_t i = 0; i < record.count; ++i)
      if (!filled[i]) return reader.fail(missing_field(record.key(record.spec, i)));
  }
  return true;
}

}  // namespace

namespace detail {

bool read_record(Reader& reader, const RecordView& record, void* out) {
  auto peek = reader.peek_after_whitespace();
  if (!peek) return reader.syntax_error_ahead(message::kEofWhileParsingValue);
  // A scalar or other byte is a type error, not a syntax error; fail_invalid_type_ahead consumes a
  // scalar to name what was found.
  if (*peek != '[' && *peek != '{') return reader.fail_invalid_type_ahead(struct_expected(record.name));

  const bool sequence = *peek == '[';
  // Depth is taken before the bracket is consumed, so a record past kMaxNesting fails without
  // reading its bracket.
  if (!reader.enter_nesting()) return false;
  reader.consume();
  bool ok = sequence ? visit_sequence(reader, record, out) : visit_object(reader, record, out);
  // Left on success and failure alike, so the depth count stays balanced.
  reader.leave_nesting();
  if (ok) return sequence ? reader.end_sequence() : reader.end_object();

  // An error of the record itself (duplicate or missing field, length) takes the place where
  // reading stands after the closing bracket was looked for.
  if (!reader.error().has_position()) {
    // Errors raised with fail() have no place. The closing step may overwrite the error, for
    // instance with a syntax error, so the error is copied first, put back and then placed where
    // reading stands. Errors that already carry a place are returned unchanged.
    Error pending = reader.error();
    (void)(sequence ? reader.end_sequence() : reader.end_object());
    reader.restore_error(std::move(pending));
    reader.place_error();
  }
  return false;
}

// The object form walks the map in its key order and ignores unknown keys; no duplicate check is
// needed because a Value::Object holds each key once.
bool record_from_value(const Value& value, const RecordView& record, void* out, Error& error) {
  if (value.is_object()) {
    std::vector<bool> filled(record.count, false);
    for (const auto& [key, member] : value.as_object()) {
      std::optional<std::size_t> index = index_of(record, key);
      if (!index) continue;
      if (!record.read_value(record.spec, *index, member, out, error)) return false;
      filled[*index] = true;
    }
    if (record.required) {
      for (std::size_t i = 0; i < record.count; ++i) {
        if (!filled[i]) {
          error = Error{missing_field(record.key(record.spec, i))};
          return false;
        }
      }
    }
    return true;
  }
  // The array form is positional; elements past count are rejected only after every member was
  // read: 3 items for a 2-member record give an invalid length of 3, "fewer elements in array".
  if (value.is_array()) {
    const Value::Array& items = value.as_array();
    for (std::size_t i = 0; i < record.count; ++i) {
      if (i >= items.size()) {
        if (!record.required) continue;
        error = Error{invalid_length(i, struct_expected(record.name) + " with " +
                                            std::to_string(record.count) + " elements")};
        return false;
      }
      if (!record.read_value(record.spec, i, items[i], out, error)) return false;
    }
    if (items.size() > record.count) {
      error = Error{invalid_length(items.size(), "fewer elements in array")};
      return false;
    }
    return true;
  }
  // Any other kind, such as a number or a string, is a type error that describes the value found.
  error = Error{invalid_type(found_part(value), struct_expected(record.name))};
  return false;
}

}  // namespace detail

// Describes a value for error texts; a number is described by its form, so -3 counts as an integer
// and 2.5 as a floating-point value. The final return only follows an enumerator outside the
// listed kinds.
std::string found_part(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Null: return found::null();
    case Value::Kind::Bool: return found::boolean(value.as_bool());
    case Value::Kind::Number: {
      const Number& n = value.as_number();
      switch (n.form()) {
        case Number::Form::Unsigned: return found::integer(n.as_unsigned());
        case Number::Form::Signed: return found::integer(n.as_signed());
        case Number::Form::Float: return found::floating(n.as_float());
      }
      break;
    }
    case Value::Kind::String: return found::string(value.as_string());
    case Value::Kind::Array: return found::sequence();
    case Value::Kind::Object: return found::map();
  }
  return {};
}

// Strict kind matching with no conversion: the string "true" is not a boolean, and a number is not
// a string.
bool Codec<std::string>::from_value(const Value& v, std::string& out, Error& error) {
  if (!v.is_string()) {
    error = Error{invalid_type(found_part(v), "a string")};
    return false;
  }
  out = v.as_string();
  return true;
}

bool Codec<bool>::from_value(const Value& v, bool& out, Error& error) {
  if (!v.is_bool()) {
    error = Error{invalid_type(found_part(v), "a boolean")};
    return false;
  }
  out = v.as_bool();
  return true;
}

// Mirrors Reader::read_unsigned on a parsed Value. With max 65535: 70000 fails as an invalid
// value, -1 (held as Signed, because non-negative integers are always held as Unsigned) as an
// invalid value, and 1.0 as an invalid type.
bool unsigned_from_value(const Value& v, std::uint64_t max, std::string_view expected,
                         std::uint64_t& out, Error& error) {
  if (!v.is_number()) {
    error = Error{invalid_type(found_part(v), expected)};
    return false;
  }
  const Number& n = v.as_number();
  switch (n.form()) {
    case Number::Form::Unsigned:
      if (n.as_unsigned() <= max) {
        out = n.as_unsigned();
        return true;
      }
      error = Error{invalid_value(found::integer(n.as_unsigned()), expected)};
      return false;
    case Number::Form::Signed:
      error = Error{invalid_value(found::integer(n.as_signed()), expected)};
      return false;
    case Number::Form::Float:
      error = Error{invalid_type(found::floating(n.as_float()), expected)};
      return false;
  }
  return false;
}

// Key "id", command "run" and reason "bad" give "invalid args `id` for command `run`: bad".
std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(reason);
}

std::string missing_key_text(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

}  // namespace quorvin::json
