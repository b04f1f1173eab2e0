/*
 * Builds LauncherError values of six kinds through named factories and renders them two ways. The
 * message is for users. The debug form "Kind(...)" shows either the stored debug text or the
 * quoted message. The io overload for a system error code derives both from the operating system's
 * text for that code.
 */
#include "base/launcher_error.h"

#include <cstdio>
#include <utility>


namespace quorvin {

namespace {

// A text in double quotes with quotes, backslashes and control characters escaped.
std::string quoted_debug(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace

LauncherError::LauncherError(Kind kind, std::string message, std::string debug)
    : kind_(kind), message_(std::move(message)), debug_(std::move(debug)) {}

LauncherError LauncherError::user(std::string message) {
  return {Kind::User, std::move(message), {}};
}
LauncherError LauncherError::io(std::string message, std::string debug) {
  return {Kind::Io, std::move(message), std::move(debug)};
}
LauncherError LauncherError::io(const std::error_code& code) {
  std::string text = system_error_text(code);
  std::string number = std::to_string(code.value());
  std::string debug = "Os { code: " + number + ", message: " + quoted_debug(text) + " }";
  // For code 2 with text "No such file or directory", the message is "No such file or directory
  // (os error 2)" and the debug text is Os { code: 2, message: "No such file or directory" }.
  return {Kind::Io, text + " (os error " + number + ")", std::move(debug)};
}
LauncherError LauncherError::json(std::string message) {
  return {Kind::Json, std::move(message), {}};
}
LauncherError LauncherError::http(std::string message) {
  return {Kind::Http, std::move(message), {}};
}
LauncherError LauncherError::zip(std::string message) {
  return {Kind::Zip, std::move(message), {}};
}
LauncherError LauncherError::other(std::string message) {
  return {Kind::Other, std::move(message), {}};
}

std::string LauncherError::debug() const {
  // An empty debug text falls back to the quoted message: a Json error with message a"b debugs as
  // Json("a\"b").
  std::string held = debug_.empty() ? quoted_debug(message_) : debug_;
  return std::string(kind_name(kind_)) + "(" + held + ")";
}

const char* kind_name(LauncherError::Kind kind) {
  switch (kind) {
    case LauncherError::Kind::User: return "User";
    case LauncherError::Kind::Io: return "Io";
    case LauncherError::Kind::Json: return "Json";
    case LauncherError::Kind::Http: return "Http";
    case LauncherError::Kind::Zip: return "Zip";
    case LauncherError::Kind::Other: return "Other";
  }
  // Reached only by a value outside the six enumerators.
  return "Other";
}

std::string display_launcher_error(const LauncherError& error) { return error.message(); }

std::string debug_launcher_error(const LauncherError& error) { return error.debug(); }

std::string system_error_text(const std::error_code& code) {
  // Only the numeric value is used; the code's own category is ignored and the system category's
  // text is returned.
  return std::system_category().message(code.value());
}

}  // namespace quorvin
