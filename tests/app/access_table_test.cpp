/*
 * Checks the fixed access table the launcher consults for calls from its webview: the granted
 * plugin commands, the verdict check_call gives for a command name together with the calling
 * window and page, the opener URL scope, the wildcard matcher behind that scope, and the refusal
 * texts. Every test reads the one table returned by launcher_access_table, so the counts and
 * patterns expected here follow that table.
 */
#include "app/access_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace quorvin {
namespace {

// The origin that every granted entry expects, as the loop in the first test checks for each
// entry.
const CallOrigin kMainPage{"main", true};

TEST(AccessTable, GrantsTheNinetyFourShellCommandsSortedByName) {
  const auto& table = launcher_access_table();
  // 94 is the sum of the per-plugin counts in the expected map below (8+4+5+22+2+8+1+12+4+28), so
  // the two must change together.
  ASSERT_EQ(table.allowed.size(), 94u);
  EXPECT_TRUE(std::is_sorted(table.allowed.begin(), table.allowed.end(),
                             [](auto& a, auto& b) { return a.name < b.name; }));
  EXPECT_TRUE(table.denied.empty());

  std::map<std::string, int> per_plugin;
  for (const auto& entry : table.allowed) {
    ASSERT_TRUE(entry.name.starts_with("plugin:")) << entry.name;
    auto bar = entry.name.find('|');
    ASSERT_NE(bar, std::string_view::npos) << entry.name;
    // Skips the 7 characters of "plugin:" and stops at the bar: for "plugin:window|title" the bar
    // is at index 13, so substr(7, 6) gives "window".
    ++per_plugin[std::string(entry.name.substr(7, bar - 7))];
    EXPECT_EQ(entry.grant.window_pattern, "main");
    EXPECT_TRUE(entry.grant.local_page_only);
  }
  std::map<std::string, int> expected{{"app", 8},   {"event", 4},     {"image", 5}, {"menu", 22},
                                      {"opener", 2}, {"path", 8},     {"resources", 1},
                                      {"tray", 12},  {"webview", 4},  {"window", 28}};
  EXPECT_EQ(per_plugin, expected);
}

TEST(AccessTable, DecidesEachCallByNameWindowAndPage) {
  const auto& table = launcher_access_table();
  struct Case {
    std::string_view command;
    CallOrigin origin;
    CallVerdict verdict;
  };
  // Grants are by exact, case-sensitive name, so set_title, close and a capitalised "Window" miss.
  // "main2" shows the window label is matched whole, not as a prefix. A remote page is refused
  // even for the program's own commands, so Dispatch needs a local page.
  const Case cases[] = {
      {"plugin:window|title", kMainPage, CallVerdict::Allowed},
      {"plugin:event|listen", kMainPage, CallVerdict::Allowed},
      {"plugin:opener|open_url", kMainPage, CallVerdict::Allowed},
      {"plugin:window|set_title", kMainPage, CallVerdict::Refused},
      {"plugin:window|close", kMainPage, CallVerdict::Refused},
      {"plugin:window|set_size", kMainPage, CallVerdict::Refused},
      {"plugin:webview|webview_close", kMainPage, CallVerdict::Refused},
      {"plugin:opener|open_path", kMainPage, CallVerdict::Refused},
      {"plugin:Window|title", kMainPage, CallVerdict::Refused},
      // The program's own commands and unknown plain names go to the dispatcher.
      {"bootstrap_state", kMainPage, CallVerdict::Dispatch},
      {"Bootstrap_State", kMainPage, CallVerdict::Dispatch},
      // Another window or a page that is not the program's own gets nothing.
      {"plugin:window|title", {"second", true}, CallVerdict::Refused},
      {"plugin:window|title", {"main2", true}, CallVerdict::Refused},
      {"plugin:window|title", {"main", false}, CallVerdict::Refused},
      {"bootstrap_state", {"main", false}, CallVerdict::Refused},
      {"save_settings", {"main", false}, CallVerdict::Refused},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check_call(table, c.command, c.origin), c.verdict)
        << c.command << " from " << c.origin.window_label << (c.origin.local_page ? "" : " (remote)");
  }
}

TEST(AccessTable, OpenerScopeAdmitsMailTelephoneAndWebLinksOnly) {
  const auto& table = launcher_access_table();
  ASSERT_EQ(table.opener_allow.size(), 4u);
  EXPECT_EQ(table.opener_allow[0].url, "mailto:*");
  EXPECT_EQ(table.opener_allow[3].url, "https://*");
  EXPECT_TRUE(table.opener_deny.empty());
  struct Case {
    std::string_view url;
    bool names_program;
    bool allowed;
  };
  const Case cases[] = {
      {"https://quorvin.example/rules", false, true},
      {"http://quorvin.example/", false, true},
      {"mailto:gm@quorvin.example", false, true},
      {"tel:+441234", false, true},
      {"http://", false, true},
      {"https:/", false, false},
      {"HTTPS://quorvin.example/", false, false},
      {"file:///etc/passwd", false, false},
      {"ftp://quorvin.example/", false, false},
      {"quorvin://open", false, false},
      {"", false, false},
      {" https://quorvin.example/", false, false},
      {"https://quorvin.example/", true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(opener_url_allowed(table, c.url, c.names_program), c.allowed)
        << c.url << (c.names_program ? " with a program" : "");
  }
}

// A star spans any run, including '/' and the empty run; without a star the whole text must match
// exactly, letter case included.
TEST(WildcardMatch, StarMatchesAnyRunIncludingSlashesAndNothing) {
  EXPECT_TRUE(wildcard_match("*", ""));
  EXPECT_TRUE(wildcard_match("a*b*c", "abc"));
  EXPECT_TRUE(wildcard_match("a*b*c", "a/x/b/y/c"));
  // The star has to stretch to the last c: "abcbc" matches, while "abcb" fails because it ends in
  // b.
  EXPECT_TRUE(wildcard_match("a*c", "abcbc"));
  EXPECT_FALSE(wildcard_match("a*c", "abcb"));
  EXPECT_FALSE(wildcard_match("abc", "abcd"));
  EXPECT_FALSE(wildcard_match("abc", "ABC"));
}

TEST(AccessTable, RefusalTextsNameTheCommandAndTheUrl) {
  EXPECT_EQ(command_not_allowed_text("plugin:window|set_title"), "plugin:window|set_title not allowed");
  EXPECT_EQ(url_not_allowed_text("file:///x", ""), "Not allowed to open url file:///x");
  // An empty program name leaves the " with ..." tail off the refusal text.
  EXPECT_EQ(url_not_allowed_text("https://a", "firefox"), "Not allowed to open url https://a with firefox");
}

}  // namespace
}  // namespace quorvin
