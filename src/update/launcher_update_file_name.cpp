/*
 * Derives the local file name of a downloaded launcher installer from its URL and its announced
 * version. Only ASCII letters, digits, "-", "." and "_" are kept.
 */
#include "update/launcher_update_file_name.h"

#include "base/text.h"

namespace quorvin {

namespace {

bool is_kept_in_file_name(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

bool ends_with_exe(std::string_view name) {
  constexpr std::string_view kExe = ".exe";
  return name.size() >= kExe.size() &&
         equals_ignore_ascii_case(name.substr(name.size() - kExe.size()), kExe);
}

}  // namespace

std::string sanitize_file_name(std::string_view text) {
  std::string kept;
  for (char c : text) {
    if (is_kept_in_file_name(c)) kept.push_back(c);
  }
  return kept;
}

std::string launcher_update_file_name(std::string_view installer_url, std::string_view version) {
  std::string_view segment = installer_url;
  // Only the text after the last "/" remains. A URL without any "/" is taken whole.
  if (std::size_t slash = segment.rfind('/'); slash != std::string_view::npos) {
    segment.remove_prefix(slash + 1);
  }
  segment = segment.substr(0, segment.find('?'));

  std::string name = sanitize_file_name(segment);
  // "Setup.EXE" passes too, because the suffix check ignores ASCII case.
  if (ends_with_exe(name)) return name;
  const std::string sanitized_version = sanitize_file_name(version);
  // Version "v1.4.0" gives "QuorvinLauncher_v1.4.0_x64-setup.exe". A version with no kept
  // characters falls through to the fixed name.
  if (!sanitized_version.empty()) return "QuorvinLauncher_" + sanitized_version + "_x64-setup.exe";
  return "QuorvinLauncher-update.exe";
}

}  // namespace quorvin
