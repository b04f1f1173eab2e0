/*
 * Parses semantic version strings and builds the program's fixed context. parse_semantic_version
 * reads three dot-separated numbers with read_number, then an optional "-pre" part and an optional
 * "+build" part, and rejects anything left over. build_app_context sets the identity strings,
 * takes ownership of the embedded assets, parses kLauncherVersion into the package info and points
 * at the launcher's access table.
 */
#include "app/app_context.h"

#include <charconv>

namespace quorvin {

namespace {

// Reads decimal digits into out and moves text past them. It fails on no digits, on overflow
// (from_chars then reports an error) and on a leading zero: "0" is accepted but "01" is not.
bool read_number(std::string_view& text, std::uint64_t& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  if (ec != std::errc{} || end == text.data()) return false;
  if (text[0] == '0' && end - text.data() > 1) return false;  // no leading zeros
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  return true;
}

}  // namespace

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion version;
  std::string_view rest = text;
  auto invalid = [&] { return LauncherError::other("invalid version `" + std::string(text) + "`"); };
  if (!read_number(rest, version.major) || !rest.starts_with('.')) return invalid();
  rest.remove_prefix(1);
  if (!read_number(rest, version.minor) || !rest.starts_with('.')) return invalid();
  rest.remove_prefix(1);
  if (!read_number(rest, version.patch)) return invalid();
  if (rest.starts_with('-')) {
    auto end = rest.find('+');
    // For "-rc.1+b5", find('+') gives end=5, and substr(1, 4) gives "rc.1", dropping both the '-'
    // and the '+'.
    version.pre_release = std::string(rest.substr(1, end == std::string_view::npos ? end : end - 1));
    if (version.pre_release.empty()) return invalid();
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
  }
  if (rest.starts_with('+')) {
    version.build_metadata = std::string(rest.substr(1));
    if (version.build_metadata.empty()) return invalid();
    rest = {};
  }
  // Any trailing text, such as "1.2.3x", makes the version invalid.
  if (!rest.empty()) return invalid();
  return version;
}

Result<AppContext> build_app_context(EmbeddedAssetRecord assets) {
  AppContext context;
  context.product_name = "Quorvin Launcher";
  context.version = kLauncherVersion;
  context.identifier = "com.quorvin.launcher";
  context.window.title = context.product_name;

  // The icon span is copied before assets is moved, and it still points into the caller's data
  // rather than into anything this context owns.
  context.default_window_icon = assets.window_icon_rgba;
  context.assets = std::make_unique<EmbeddedAssetRecord>(std::move(assets));

  auto version = parse_semantic_version(context.version);
  if (!version) return std::move(version).error();
  context.package = {context.product_name, *version, "",
                     "Game launcher for the Quorvin DAoC shard",
                     "quorvin-launcher"};

  context.access = &launcher_access_table();
  return context;
}

}  // namespace quorvin
