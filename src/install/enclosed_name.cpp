/*
 * Splits an archive entry name into components, refusing names that are absolute or that climb out
 * of their folder. A second function resolves "." and ".." in a list of components.
 */
#include "install/enclosed_name.h"

namespace quorvin {

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::optional<std::vector<std::string>> enclosed_name_components(std::string_view name) {
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  // A root ("\x", "/x", "\\server\share") or a drive ("C:\x", "C:x") makes the name absolute.
  if (!name.empty() && is_separator(name.front())) return std::nullopt;
  if (name.size() >= 2 && is_ascii_letter(name[0]) && name[1] == ':') return std::nullopt;

  std::vector<std::string> components;
  std::size_t depth = 0;
  std::size_t start = 0;
  // The bound includes name.size() so the part after the last separator is also seen; "a//b/"
  // yields "a", "", "b" and "", and the empty parts are dropped.
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !is_separator(name[end])) ++end;
    std::string_view part = name.substr(start, end - start);
    if (part == "..") {
      // depth counts the real components not yet undone, so "a/../.." is refused at the second
      // "..", while "a/../b" keeps all three parts.
      if (depth == 0) return std::nullopt;
      --depth;
      components.emplace_back(part);
    } else if (part == ".") {
      if (start == 0) components.emplace_back(part);
    } else if (!part.empty()) {
      ++depth;
      components.emplace_back(part);
    }
    start = end + 1;
  }
  return components;
}

std::optional<std::vector<std::string>> resolve_relative_components(
    const std::vector<std::string>& components) {
  std::vector<std::string> resolved;
  for (const std::string& part : components) {
    if (part == ".") continue;
    if (part == "..") {
      if (resolved.empty()) return std::nullopt;
      resolved.pop_back();
      continue;
    }
    resolved.push_back(part);
  }
  return resolved;
}

}  // namespace quorvin
