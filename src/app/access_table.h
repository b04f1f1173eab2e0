#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quorvin {

// Who may call one of the shell's own commands: windows whose label matches the pattern, and
// only from the program's own embedded page.
struct CommandGrant {
  std::string_view window_pattern;
  bool local_page_only;
};

struct AllowedCommand {
  std::string_view name;  // full bridge name, "plugin:<plugin>|<command>"
  CommandGrant grant;
};

struct UrlScopeEntry {
  std::string_view url;  // wildcard pattern; no entry names a program to open with
};

// Which shell commands a page may call and which URLs the opener may open. Built into the
// program; nothing reads or changes it at run time.
struct AccessTable {
  std::span<const AllowedCommand> allowed;  // sorted by name
  std::span<const std::string_view> denied;
  std::span<const UrlScopeEntry> opener_allow;
  std::span<const UrlScopeEntry> opener_deny;
};

// The launcher's table: the 94 shell commands granted to the page of the window `main`, and the
// opener's four URL patterns.
const AccessTable& launcher_access_table();

// Where a call comes from.
struct CallOrigin {
  std::string_view window_label;
  bool local_page;  // the program's own embedded page
};

enum class CallVerdict {
  Dispatch,  // one of the program's own commands: goes to the command dispatcher
  Allowed,   // a granted shell command
  Refused,
};

CallVerdict check_call(const AccessTable& table, std::string_view command, const CallOrigin& origin);

// True when `pattern` matches the whole of `text`; `*` stands for any run of characters
// (including none and including '/'), every other character must be equal, letter case included.
bool wildcard_match(std::string_view pattern, std::string_view text);

// The opener's scope test: no deny entry matches, one allow entry matches, and the call names
// no program to open the URL with.
bool opener_url_allowed(const AccessTable& table, std::string_view url, bool names_program);

// Refusal texts of the shell.
std::string command_not_allowed_text(std::string_view command);
std::string command_not_available_text(std::string_view command);
std::string url_not_allowed_text(std::string_view url, std::string_view program);

}  // namespace quorvin
