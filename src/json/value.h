#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quorvin::json {

// A JSON number as the reader holds it: a non-negative integer, a negative integer or a
// floating-point value. Integers built from a non-negative signed value are held as unsigned.
class Number {
 public:
  enum class Form { Unsigned, Signed, Float };

  static Number from_unsigned(std::uint64_t value);
  static Number from_signed(std::int64_t value);  // non-negative values become Unsigned
  static Number from_float(double value);

  Form form() const { return form_; }
  bool is_unsigned() const { return form_ == Form::Unsigned; }
  bool is_signed() const { return form_ == Form::Signed; }
  bool is_float() const { return form_ == Form::Float; }
  std::uint64_t as_unsigned() const { return unsigned_; }
  std::int64_t as_signed() const { return signed_; }
  double as_float() const { return float_; }
  // The value as a double, whatever its form.
  double to_double() const;

  bool operator==(const Number& other) const;

 private:
  Form form_ = Form::Unsigned;
  std::uint64_t unsigned_ = 0;
  std::int64_t signed_ = 0;
  double float_ = 0;
};

// A generic JSON value. Objects keep their members in ascending byte order of the keys and
// hold each key once.
class Value {
 public:
  enum class Kind { Null, Bool, Number, String, Array, Object };
  using Array = std::vector<Value>;
  using Object = std::map<std::string, Value, std::less<>>;

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool value) : kind_(Kind::Bool), bool_(value) {}
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  Value(T value)
      : kind_(Kind::Number),
        number_(std::signed_integral<T> ? Number::from_signed(static_cast<std::int64_t>(value))
                                        : Number::from_unsigned(static_cast<std::uint64_t>(value))) {}
  Value(double value) : kind_(Kind::Number), number_(Number::from_float(value)) {}
  Value(Number value) : kind_(Kind::Number), number_(value) {}
  Value(std::string value) : kind_(Kind::String), string_(std::move(value)) {}
  Value(std::string_view value) : kind_(Kind::String), string_(value) {}
  Value(const char* value) : kind_(Kind::String), string_(value) {}
  Value(Array value) : kind_(Kind::Array), array_(std::move(value)) {}
  Value(Object value) : kind_(Kind::Object), object_(std::move(value)) {}

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::Null; }
  bool is_bool() const { return kind_ == Kind::Bool; }
  bool is_number() const { return kind_ == Kind::Number; }
  bool is_string() const { return kind_ == Kind::String; }
  bool is_array() const { return kind_ == Kind::Array; }
  bool is_object() const { return kind_ == Kind::Object; }

  // Accessors of the held kind; calling one for another kind is a programming error.
  bool as_bool() const { return bool_; }
  const Number& as_number() const { return number_; }
  const std::string& as_string() const { return string_; }
  const Array& as_array() const { return array_; }
  Array& as_array() { return array_; }
  const Object& as_object() const { return object_; }
  Object& as_object() { return object_; }

  // The member of an object with exactly this key; null when absent or not an object.
  const Value* find(std::string_view key) const;

  bool operator==(const Value& other) const;

 private:
  Kind kind_ = Kind::Null;
  bool bool_ = false;
  Number number_;
  std::string string_;
  Array array_;
  Object object_;
};

}  // namespace quorvin::json
