/*
 * Decides whether a page may call a command and whether the opener may open a URL, using a table
 * compiled into the program. check_call sends the program's own (non-plugin) commands from the
 * local page straight to dispatch; every other call must pass the deny list, a binary search of
 * the sorted allowed list, the local-page rule and a wildcard match on the window label.
 * opener_url_allowed tries the deny patterns first, refuses any call that names a program, and
 * then needs one allow pattern to match. Both tests rely on wildcard_match, and the text functions
 * build the refusal messages.
 */
#include "app/access_table.h"

#include <algorithm>

namespace quorvin {

namespace {

// The pattern "main" has no star, so wildcard_match grants this only to a window labelled exactly
// "main", and only from the local page.
constexpr CommandGrant kMainLocal{"main", true};

// The core plugins' default sets and the opener's default set, resolved to single commands.
constexpr AllowedCommand kAllowed[] = {
    {"plugin:app|bundle_type", kMainLocal},
    {"plugin:app|identifier", kMainLocal},
    {"plugin:app|name", kMainLocal},
    {"plugin:app|register_listener", kMainLocal},
    {"plugin:app|remove_listener", kMainLocal},
    {"plugin:app|shell_version", kMainLocal},
    {"plugin:app|supports_multiple_windows", kMainLocal},
    {"plugin:app|version", kMainLocal},
    {"plugin:event|emit", kMainLocal},
    {"plugin:event|emit_to", kMainLocal},
    {"plugin:event|listen", kMainLocal},
    {"plugin:event|unlisten", kMainLocal},
    {"plugin:image|from_bytes", kMainLocal},
    {"plugin:image|from_path", kMainLocal},
    {"plugin:image|new", kMainLocal},
    {"plugin:image|rgba", kMainLocal},
    {"plugin:image|size", kMainLocal},
    {"plugin:menu|append", kMainLocal},
    {"plugin:menu|create_default", kMainLocal},
    {"plugin:menu|get", kMainLocal},
    {"plugin:menu|insert", kMainLocal},
    {"plugin:menu|is_checked", kMainLocal},
    {"plugin:menu|is_enabled", kMainLocal},
    {"plugin:menu|items", kMainLocal},
    {"plugin:menu|new", kMainLocal},
    {"plugin:menu|popup", kMainLocal},
    {"plugin:menu|prepend", kMainLocal},
    {"plugin:menu|remove", kMainLocal},
    {"plugin:menu|remove_at", kMainLocal},
    {"plugin:menu|set_accelerator", kMainLocal},
    {"plugin:menu|set_as_app_menu", kMainLocal},
    {"plugin:menu|set_as_help_menu_for_nsapp", kMainLocal},
    {"plugin:menu|set_as_window_menu", kMainLocal},
    {"plugin:menu|set_as_windows_menu_for_nsapp", kMainLocal},
    {"plugin:menu|set_checked", kMainLocal},
    {"plugin:menu|set_enabled", kMainLocal},
    {"plugin:menu|set_icon", kMainLocal},
    {"plugin:menu|set_text", kMainLocal},
    {"plugin:menu|text", kMainLocal},
    {"plugin:opener|open_url", kMainLocal},
    {"plugin:opener|reveal_item_in_dir", kMainLocal},
    {"plugin:path|basename", kMainLocal},
    {"plugin:path|dirname", kMainLocal},
    {"plugin:path|extname", kMainLocal},
    {"plugin:path|is_absolute", kMainLocal},
    {"plugin:path|join", kMainLocal},
    {"plugin:path|normalize", kMainLocal},
    {"plugin:path|resolve", kMainLocal},
    {"plugin:path|resolve_directory", kMainLocal},
    {"plugin:resources|close", kMainLocal},
    {"plugin:tray|get_by_id", kMainLocal},
    {"plugin:tray|new", kMainLocal},
    {"plugin:tray|remove_by_id", kMainLocal},
    {"plugin:tray|set_icon", kMainLocal},
    {"plugin:tray|set_icon_as_template", kMainLocal},
    {"plugin:tray|set_icon_with_as_template", kMainLocal},
    {"plugin:tray|set_menu", kMainLocal},
    {"plugin:tray|set_show_menu_on_left_click", kMainLocal},
    {"plugin:tray|set_temp_dir_path", kMainLocal},
    {"plugin:tray|set_title", kMainLocal},
    {"plugin:tray|set_tooltip", kMainLocal},
    {"plugin:tray|set_visible", kMainLocal},
    {"plugin:webview|get_all_webviews", kMainLocal},
    {"plugin:webview|internal_toggle_devtools", kMainLocal},
    {"plugin:webview|webview_position", kMainLocal},
    {"plugin:webview|webview_size", kMainLocal},
    {"plugin:window|activity_name", kMainLocal},
    {"plugin:window|available_monitors", kMainLocal},
    {"plugin:window|current_monitor", kMainLocal},
    {"plugin:window|cursor_position", kMainLocal},
    {"plugin:window|get_all_windows", kMainLocal},
    {"plugin:window|inner_position", kMainLocal},
    {"plugin:window|inner_size", kMainLocal},
    {"plugin:window|internal_toggle_maximize", kMainLocal},
    {"plugin:window|is_always_on_top", kMainLocal},
    {"plugin:window|is_closable", kMainLocal},
    {"plugin:window|is_decorated", kMainLocal},
    {"plugin:window|is_enabled", kMainLocal},
    {"plugin:window|is_focused", kMainLocal},
    {"plugin:window|is_fullscreen", kMainLocal},
    {"plugin:window|is_maximizable", kMainLocal},
    {"plugin:window|is_maximized", kMainLocal},
    {"plugin:window|is_minimizable", kMainLocal},
    {"plugin:window|is_minimized", kMainLocal},
    {"plugin:window|is_resizable", kMainLocal},
    {"plugin:window|is_visible", kMainLocal},
    {"plugin:window|monitor_from_point", kMainLocal},
    {"plugin:window|outer_position", kMainLocal},
    {"plugin:window|outer_size", kMainLocal},
    {"plugin:window|primary_monitor", kMainLocal},
    {"plugin:window|scale_factor", kMainLocal},
    {"plugin:window|scene_identifier", kMainLocal},
    {"plugin:window|theme", kMainLocal},
    {"plugin:window|title", kMainLocal},
};

constexpr UrlScopeEntry kOpenerAllow[] = {
    {"mailto:*"},
    {"tel:*"},
    {"http://*"},
    {"https://*"},
};

constexpr std::string_view kPluginPrefix = "plugin:";

// lower_bound needs the allowed span sorted by byte-wise string_view order, as kAllowed is. It
// returns the first entry not less than the command, so an exact name check follows. For example,
// "plugin:menu|set" lands on "plugin:menu|set_accelerator" and yields nullptr.
const AllowedCommand* find_allowed(const AccessTable& table, std::string_view command) {
  auto it = std::lower_bound(table.allowed.begin(), table.allowed.end(), command,
                             [](const AllowedCommand& entry, std::string_view name) {
                               return entry.name < name;
                             });
  return it != table.allowed.end() && it->name == command ? &*it : nullptr;
}

}  // namespace

const AccessTable& launcher_access_table() {
  static const AccessTable table{kAllowed, {}, kOpenerAllow, {}};
  return table;
}

// Trace of "a*c" against "abc": 'a' matches; the star records star=1, resume=1; 'b' against 'c'
// fails, so it backtracks to p=2, t=2; 'c' matches; the pattern is used up, so the result is true.
bool wildcard_match(std::string_view pattern, std::string_view text) {
  // Greedy match with backtracking to the last star.
  size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

CallVerdict check_call(const AccessTable& table, std::string_view command, const CallOrigin& origin) {
  bool plugin = command.starts_with(kPluginPrefix);
  // Non-plugin names are the program's own commands and skip the table only when called from the
  // local page. From other pages they fall through; in the launcher table every allowed name
  // starts with "plugin:", so they find no entry.
  if (!plugin && origin.local_page) return CallVerdict::Dispatch;
  // The deny list is checked before the allowed list, so a name that appears in both is refused.
  if (std::find(table.denied.begin(), table.denied.end(), command) != table.denied.end()) {
    return CallVerdict::Refused;
  }
  const AllowedCommand* entry = find_allowed(table, command);
  if (entry == nullptr) return CallVerdict::Refused;
  if (entry->grant.local_page_only && !origin.local_page) return CallVerdict::Refused;
  // Window "main" passes the pattern "main"; a window labelled "main2" fails.
  if (!wildcard_match(entry->grant.window_pattern, origin.window_label)) return CallVerdict::Refused;
  return CallVerdict::Allowed;
}

bool opener_url_allowed(const AccessTable& table, std::string_view url, bool names_program) {
  for (const auto& entry : table.opener_deny) {
    if (wildcard_match(entry.url, url)) return false;
  }
  // This test comes after the deny patterns and before the allow patterns, so a call that names a
  // program is refused whatever URL it gives.
  if (names_program) return false;
  return std::any_of(table.opener_allow.begin(), table.opener_allow.end(),
                     [&](const UrlScopeEntry& entry) { return wildcard_match(entry.url, url); });
}

std::string command_not_allowed_text(std::string_view command) {
  return std::string(command) + " not allowed";
}

std::string command_not_available_text(std::string_view command) {
  return std::string(command) + " is not available in this launcher";
}

// For example, ("x", "") gives "Not allowed to open url x", and ("x", "p") gives "Not allowed to
// open url x with p".
std::string url_not_allowed_text(std::string_view url, std::string_view program) {
  std::string text = "Not allowed to open url " + std::string(url);
  if (!program.empty()) text += " with " + std::string(program);
  return text;
}

}  // namespace quorvin
