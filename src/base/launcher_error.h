#pragma once

#include <string>
#include <system_error>

namespace quorvin {

// The one error type of the native side. Every variant shows its own text without a prefix;
// a failed command replies that text as a JSON string.
class LauncherError {
 public:
  enum class Kind { User, Io, Json, Http, Zip, Other };

  // A message written by the launcher's own checks, shown as it is.
  static LauncherError user(std::string message);
  // Wrapped errors of the operating system and of the libraries: `message` is the wrapped
  // error's own text, `debug` the wrapped value's debug form (empty: the message is used).
  static LauncherError io(std::string message, std::string debug = {});
  // An operating-system error: the system's message and " (os error N)".
  static LauncherError io(const std::error_code& code);
  static LauncherError json(std::string message);
  static LauncherError http(std::string message);
  static LauncherError zip(std::string message);
  static LauncherError other(std::string message);

  Kind kind() const { return kind_; }
  // The display text.
  const std::string& message() const { return message_; }
  // The debug form: the variant's name and the held value's debug form in parentheses.
  std::string debug() const;

  bool operator==(const LauncherError&) const = default;

 private:
  LauncherError(Kind kind, std::string message, std::string debug);

  Kind kind_;
  std::string message_;
  std::string debug_;
};

const char* kind_name(LauncherError::Kind kind);

std::string display_launcher_error(const LauncherError& error);
std::string debug_launcher_error(const LauncherError& error);

// The text of an operating-system error code as the system words it.
std::string system_error_text(const std::error_code& code);

}  // namespace quorvin
