/*
 * Holds either a value or the LauncherError that stopped an operation. The caller tests ok() or
 * the bool conversion before reading value() or error(), and each accessor asserts the matching
 * side. Result<void>, named Status, keeps only a flag and the error.
 */
#pragma once

#include <cassert>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/launcher_error.h"

namespace quorvin {

// The outcome of a fallible operation: a value, or the LauncherError that stopped it.
template <class T>
class [[nodiscard]] Result {
 public:
  // Both constructors are implicit, so a function returning Result<T> can return a plain value or
  // a LauncherError directly.
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(LauncherError error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { assert(ok()); return std::get<0>(state_); }
  const T& value() const& { assert(ok()); return std::get<0>(state_); }
  // The rvalue overloads move out of the variant, as in std::move(result).value() or
  // std::move(result).error().
  T&& value() && { assert(ok()); return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const LauncherError& error() const& { assert(!ok()); return std::get<1>(state_); }
  LauncherError&& error() && { assert(!ok()); return std::get<1>(std::move(state_)); }

 private:
  std::variant<T, LauncherError> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(LauncherError error) : error_(std::move(error)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const LauncherError& error() const& { assert(failed_); return error_; }
  LauncherError&& error() && { assert(failed_); return std::move(error_); }

 private:
  // LauncherError has no default constructor, so a placeholder error of kind Other fills the slot.
  // Only failed_ decides ok().
  LauncherError error_ = LauncherError::other({});
  bool failed_ = false;
};

using Status = Result<void>;

}  // namespace quorvin
