/*
 * Turns a configuration file into document text. A missing or blank file means the default
 * applies, unreadable or non-UTF-8 bytes are an Io error, and a reader's refusal is rewrapped as a
 * User error that names the file.
 */
#include "config/document_file.h"

#include <system_error>

#include "base/text.h"
#include "base/utf8.h"
#include "platform/file_io.h"

namespace quorvin {

bool is_nonempty_file(const std::filesystem::path& path) {
  std::error_code error;
  auto status = std::filesystem::status(path, error);
  if (error || !std::filesystem::is_regular_file(status)) return false;
  auto size = std::filesystem::file_size(path, error);
  return !error && size > 0;
}

Result<std::optional<std::string>> read_document_file(const std::filesystem::path& path) {
  std::error_code error;
  auto status = std::filesystem::status(path, error);
  // A failed status() also counts as absent, so a path whose metadata cannot be read falls back to
  // the default instead of failing.
  if (error || !std::filesystem::exists(status)) return std::optional<std::string>();
  auto bytes = platform::read_file_bytes(path);
  if (!bytes) return std::move(bytes).error();
  if (!is_valid_utf8(*bytes)) return LauncherError::io("stream did not contain valid UTF-8");
  std::string_view text = document_text(*bytes);
  if (text.empty()) return std::optional<std::string>();
  return std::optional<std::string>(std::string(text));
}

LauncherError document_error(const std::filesystem::path& path, const LauncherError& reader_error) {
  return LauncherError::user("Could not read JSON config " + utf8_lossy(path.native()) + ": " +
                             reader_error.message());
}

}  // namespace quorvin
