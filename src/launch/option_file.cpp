/*
 * Edits the game's option files line by line: the text is split into lines, an edit callback
 * changes them, and the lines are joined and saved whole.
 */
#include "launch/option_file.h"

#include "platform/file_io.h"

namespace quorvin {

std::vector<std::string> split_option_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      lines.emplace_back(text);
      break;
    }
    std::string_view line = text.substr(0, end);
    // Only one carriage return is dropped: "a\r\nb\n" gives "a" and "b", and the final line feed
    // adds no empty line.
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string join_option_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  // Written files always end with a line feed and CRLF endings become LF; an empty list of lines
  // still gives a lone "\n".
  text += '\n';
  return text;
}

Status rewrite_option_file(const std::filesystem::path& path,
                           const std::function<void(std::vector<std::string>&)>& edit) {
  Result<std::optional<std::string>> old_text = platform::read_file_bytes_if_present(path);
  if (!old_text.ok()) return std::move(old_text).error();
  std::vector<std::string> lines = split_option_lines(old_text->value_or(std::string()));
  edit(lines);
  return platform::save_file_whole(path, join_option_lines(lines));
}

}  // namespace quorvin
