/*
 * Checks assemble_server_status, which merges a target ServerConfig, a GamePortCheck and a
 * StatusDocumentCheck into a ServerStatus. It then checks how that status is written as JSON and
 * how the checked_at text is made. Documents come from literal JSON run through json::parse_value,
 * so each table case isolates one rule for reading the document. Without a document the port
 * result alone sets online and defaults fill the rest; with one, the document decides.
 */
#include "status/server_probe.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "json/reader.h"

namespace quorvin {
namespace {

ServerConfig target_named(std::string name) {
  ServerConfig target;
  target.name = std::move(name);
  return target;
}

// Mimics a fetch that got a response in 9 ms with `body` as its document; a body that fails to
// parse fails the test and leaves the document empty.
StatusDocumentCheck with_document(std::string_view body) {
  StatusDocumentCheck check{true, 9, std::nullopt};
  Result<json::Value> value = json::parse_value(body);
  EXPECT_TRUE(value.ok()) << body;
  if (value.ok()) check.document = *value;
  return check;
}

// An answering port with 4 ms latency, and a default-constructed check that reached nothing.
const GamePortCheck kPortAnswers{true, 4};
const GamePortCheck kPortSilent{};

TEST(AssembleServerStatus, WithoutADocumentThePortDecides) {
  for (const GamePortCheck& port : {kPortAnswers, kPortSilent}) {
    for (const StatusDocumentCheck& http :
         {StatusDocumentCheck{}, StatusDocumentCheck{true, 30, std::nullopt}}) {
      const ServerStatus status = assemble_server_status(target_named("Custom"), port, http);
      EXPECT_EQ(status.online, port.reachable);
      EXPECT_EQ(status.players, 0u);
      EXPECT_EQ(status.server_name, "Custom");
      // PvP is the game type when nothing names one.
      EXPECT_EQ(status.game_type, "PvP");
      EXPECT_EQ(status.uptime, std::nullopt);
      EXPECT_TRUE(status.active_players.empty());
      EXPECT_EQ(status.tcp_reachable, port.reachable);
      EXPECT_EQ(status.tcp_latency_ms, port.latency_ms);
      EXPECT_EQ(status.http_reachable, http.reachable);
      EXPECT_EQ(status.http_latency_ms, http.latency_ms);
    }
  }
}

TEST(AssembleServerStatus, TheDocumentDecidesOnline) {
  struct Case {
    const char* document;
    bool online;
  };
  // These cases show that a document overrides the port. A boolean "online" decides first; any
  // other value falls through to a boolean "serverUp", and then "serverStatus" must equal
  // gss_open, ignoring case but not spaces. Keys are case-sensitive, and a document that is not an
  // object is never online.
  const Case cases[] = {
      {R"({"players":5})", false},  // the answering port plays no part
      {R"({"online":true})", true},
      {R"({"online":false,"serverUp":true})", false},
      {R"({"online":"yes","serverUp":true})", true},
      {R"({"online":null,"serverUp":false,"serverStatus":"gss_open"})", false},
      {R"({"serverUp":1,"serverStatus":"GSS_Open"})", true},
      {R"({"serverStatus":"GSS_OPEN"})", true},
      {R"({"serverStatus":" gss_open"})", false},
      {R"({"serverStatus":"open"})", false},
      {R"({"Online":true})", false},
      {R"([true])", false},
      {R"("online")", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(assemble_server_status(target_named("Quorvin"), kPortAnswers,
                                     with_document(c.document)).online,
              c.online)
        << c.document;
  }
}

TEST(AssembleServerStatus, PlayerCount) {
  struct Case {
    const char* document;
    std::uint32_t players;
    std::size_t roster;
  };
  // A non-empty roster (activePlayers, active_players, or "players" as an array) gives the count;
  // otherwise a non-negative integer "players", then "playersOnline", is used. 4294967298 wraps to
  // 2 (4294967298 − 4294967296). An empty "players" array counts 0 without reading playersOnline,
  // and 7e0 is not taken as an integer. An activePlayers key, even null, keeps active_players
  // unread, and entries that are not objects still count.
  const Case cases[] = {
      {R"({"players":5})", 5, 0},
      {R"({"players":12,"activePlayers":[{},{},{}]})", 3, 3},
      {R"({"players":12,"activePlayers":[]})", 12, 0},
      {R"({"players":[{"name":"a"},{"name":"b"}]})", 2, 2},
      {R"({"players":[],"playersOnline":7})", 0, 0},
      {R"({"players":-3,"playersOnline":7})", 7, 0},
      {R"({"players":2.0,"playersOnline":7})", 7, 0},
      {R"({"players":"12","playersOnline":7})", 7, 0},
      {R"({"players":-3})", 0, 0},
      {R"({"players":"12"})", 0, 0},
      {R"({"playersOnline":7e0})", 0, 0},
      {R"({"players":4294967298})", 2, 0},
      {R"({"activePlayers":null,"active_players":[{}],"players":4})", 4, 0},
      {R"({"active_players":["x",1]})", 2, 2},
  };
  for (const Case& c : cases) {
    const ServerStatus status =
        assemble_server_status(target_named("Quorvin"), kPortAnswers, with_document(c.document));
    EXPECT_EQ(status.players, c.players) << c.document;
    EXPECT_EQ(status.active_players.size(), c.roster) << c.document;
  }
}

TEST(AssembleServerStatus, NamesTypeAndUptime) {
  struct Case {
    const char* document;
    const char* server_name;
    const char* game_type;
    std::optional<std::string> uptime;
  };
  // serverName, or name when serverName is absent, sets the name: a string is kept as is, a blank
  // one untrimmed, while an empty string gives the target's name. Anything else, including the
  // absence of both, gives "Quorvin". gameType and uptime are kept only when they are strings,
  // empty ones included.
  const Case cases[] = {
      {R"({})", "Quorvin", "PvP", std::nullopt},
      {R"({"serverName":"","name":"Other"})", "Custom", "PvP", std::nullopt},
      {R"({"serverName":"  "})", "  ", "PvP", std::nullopt},
      {R"({"serverName":5,"name":"Other"})", "Quorvin", "PvP", std::nullopt},
      {R"({"serverName":null,"name":"Other"})", "Quorvin", "PvP", std::nullopt},
      {R"({"name":"Other"})", "Other", "PvP", std::nullopt},
      {R"({"name":""})", "Custom", "PvP", std::nullopt},
      {R"({"gameType":"","uptime":"2h 14m"})", "Quorvin", "", "2h 14m"},
      {R"({"gameType":"RvR","uptime":3600})", "Quorvin", "RvR", std::nullopt},
      {R"({"gameType":1,"uptime":""})", "Quorvin", "PvP", ""},
      {R"([{"serverName":"x"}])", "Quorvin", "PvP", std::nullopt},
  };
  for (const Case& c : cases) {
    const ServerStatus status =
        assemble_server_status(target_named("Custom"), kPortSilent, with_document(c.document));
    EXPECT_EQ(status.server_name, c.server_name) << c.document;
    EXPECT_EQ(status.game_type, c.game_type) << c.document;
    EXPECT_EQ(status.uptime, c.uptime) << c.document;
    // The latency comes from the document check even though the port is silent.
    EXPECT_EQ(status.http_latency_ms, 9u) << c.document;
  }
}

TEST(ServerStatusJson, CompactWithEveryKeyInOrder) {
  ServerStatus status;
  status.online = true;
  status.players = 2;
  status.server_name = "Quorvin \"Live\"";
  status.uptime = "2h";
  ActivePlayer player;
  player.name = "Aelric";
  player.level = 50;
  player.class_name = "Paladin";
  status.active_players = {player, ActivePlayer{}};
  status.active_players[1].guild = "Ward";
  status.tcp_reachable = true;
  status.tcp_latency_ms = 12;
  status.checked_at = "1700000000";

  std::string out;
  json::Writer writer(out);
  serialize_server_status(writer, status);
  // Keys appear in a fixed order with no spaces, and unset optionals are written as null. The
  // default game type "PvP" is written out, quotes inside strings are escaped, and class_name
  // appears under the key "class".
  EXPECT_EQ(out,
            R"({"online":true,"players":2,"server_name":"Quorvin \"Live\"","game_type":"PvP",)"
            R"("uptime":"2h","active_players":[)"
            R"({"name":"Aelric","shard":"","level":50,"realm":"","realm_id":0,"race":"",)"
            R"("race_id":0,"class":"Paladin","class_id":0,"guild":null,"region_id":0,)"
            R"("region":"","zone_id":0,"zone":""},)"
            R"({"name":"","shard":"","level":0,"realm":"","realm_id":0,"race":"","race_id":0,)"
            R"("class":"","class_id":0,"guild":"Ward","region_id":0,"region":"","zone_id":0,)"
            R"("zone":""}],)"
            R"("tcp_reachable":true,"tcp_latency_ms":12,"http_reachable":false,)"
            R"("http_latency_ms":null,"checked_at":"1700000000"})");

  std::string single;
  json::Writer single_writer(single);
  serialize_active_player(single_writer, player);
  // A single player is written with the same key order as inside the array.
  EXPECT_EQ(single.substr(0, 36), R"({"name":"Aelric","shard":"","level":)");
}

TEST(CheckedAt, WholeSecondsSinceTheEpoch) {
  using std::chrono::milliseconds;
  using Time = std::chrono::system_clock::time_point;
  // Whole seconds since the epoch, truncated: 1999 ms gives "1", and times before the epoch, even
  // a year before, give "0".
  EXPECT_EQ(checked_at_text(Time{}), "0");
  EXPECT_EQ(checked_at_text(Time{} + milliseconds(1999)), "1");
  EXPECT_EQ(checked_at_text(Time{} + milliseconds(1'700'000'000'500)), "1700000000");
  EXPECT_EQ(checked_at_text(Time{} - milliseconds(1500)), "0");
  EXPECT_EQ(checked_at_text(Time{} - std::chrono::hours(24 * 365)), "0");

  const std::string now = status_checked_at();
  ASSERT_FALSE(now.empty());
  // The current time is a positive count of seconds, so it has no leading zero and only digits.
  EXPECT_NE(now[0], '0');
  EXPECT_EQ(now.find_first_not_of("0123456789"), std::string::npos);
  const long long seconds = std::atoll(now.c_str());
  const auto expected = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::system_clock::now().time_since_epoch()).count();
  // The text was taken before `expected`, so the gap should not be negative; up to 5 seconds is
  // allowed for a slow run.
  EXPECT_LE(expected - seconds, 5);
}

}  // namespace
}  // namespace quorvin
