/*
 * Holds the method bodies of Number and Value. A Number keeps a form tag plus the one field that
 * form uses. from_signed folds non-negative integers into Unsigned so that each integer has a
 * single form, which operator== relies on because it compares forms first.
 */
#include "json/value.h"

namespace quorvin::json {

Number Number::from_unsigned(std::uint64_t value) {
  Number n;
  n.form_ = Form::Unsigned;
  n.unsigned_ = value;
  return n;
}

// from_signed(5) equals from_unsigned(5); only negative values, such as -5, are held as Signed.
Number Number::from_signed(std::int64_t value) {
  if (value >= 0) return from_unsigned(static_cast<std::uint64_t>(value));
  Number n;
  n.form_ = Form::Signed;
  n.signed_ = value;
  return n;
}

Number Number::from_float(double value) {
  Number n;
  n.form_ = Form::Float;
  n.float_ = value;
  return n;
}

// Integers above 2^53 may be rounded by the conversion.
double Number::to_double() const {
  switch (form_) {
    case Form::Unsigned: return static_cast<double>(unsigned_);
    case Form::Signed: return static_cast<double>(signed_);
    case Form::Float: return float_;
  }
  return 0;
}

// Forms must match, so Unsigned 1 and Float 1.0 are unequal; floats compare with ==, so a NaN is
// unequal even to itself.
bool Number::operator==(const Number& other) const {
  if (form_ != other.form_) return false;
  switch (form_) {
    case Form::Unsigned: return unsigned_ == other.unsigned_;
    case Form::Signed: return signed_ == other.signed_;
    case Form::Float: return float_ == other.float_;
  }
  return false;
}

// The transparent std::less<> comparator lets the string_view be looked up without building a
// std::string.
const Value* Value::find(std::string_view key) const {
  if (kind_ != Kind::Object) return nullptr;
  auto it = object_.find(key);
  return it == object_.end() ? nullptr : &it->second;
}

// Arrays and objects compare through the standard containers, which recurse into this operator
// member by member.
bool Value::operator==(const Value& other) const {
  if (kind_ != other.kind_) return false;
  switch (kind_) {
    case Kind::Null: return true;
    case Kind::Bool: return bool_ == other.bool_;
    case Kind::Number: return number_ == other.number_;
    case Kind::String: return string_ == other.string_;
    case Kind::Array: return array_ == other.array_;
    case Kind::Object: return object_ == other.object_;
  }
  return false;
}

}  // namespace quorvin::json
