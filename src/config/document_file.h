#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"

namespace quorvin {

// True when `path` names an existing file (links followed, not a folder) of non-zero size. Any
// failure to query the path gives false.
bool is_nonempty_file(const std::filesystem::path& path);

// The text of a document file as its reader gets it, or nothing when the built-in default
// applies: nothing when the path's metadata cannot be had (missing file or folder), nothing when
// the text is empty once the byte-order marks at its very start are skipped and White_Space is
// trimmed. A file that cannot be read (a folder at the path included) or is not UTF-8 is the
// `Io` error.
Result<std::optional<std::string>> read_document_file(const std::filesystem::path& path);

// "Could not read JSON config {path}: {reader's text}", the path shown lossily as UTF-8.
LauncherError document_error(const std::filesystem::path& path, const LauncherError& reader_error);

// The one rule for every configuration document kept as a file: the default when the file is
// missing or blank, the `Io` error when it cannot be read, the `User` error naming the file
// when `read` refuses its text, else the document.
template <class T, class Read>
Result<T> load_json_document(const std::filesystem::path& path, Read&& read, T fallback) {
  auto text = read_document_file(path);
  if (!text) return std::move(text).error();
  if (!*text) return fallback;
  Result<T> document = std::forward<Read>(read)(std::string_view(**text));
  if (!document) return document_error(path, document.error());
  return document;
}

}  // namespace quorvin
