/*
 * Checks read_active_players on a parsed status document. The roster comes from the first present
 * key among activePlayers, active_players and players, and that key decides even when its value is
 * unusable. Each array element becomes one ActivePlayer read from camelCase keys only. A value of
 * the wrong type leaves its field at the default, and guild is trimmed while name is not.
 */
#include "status/active_player_roster.h"

#include <gtest/gtest.h>

#include "json/reader.h"

namespace quorvin {
namespace {

json::Value parse(std::string_view text) {
  Result<json::Value> value = json::parse_value(text);
  EXPECT_TRUE(value.ok()) << text;
  // A parse failure is reported and replaced by a null value, so the test goes on.
  return value.ok() ? *value : json::Value();
}

std::vector<ActivePlayer> roster_of(std::string_view document) {
  return read_active_players(parse(document));
}

TEST(ActivePlayerRoster, EveryFieldFromItsKeys) {
  const auto roster = roster_of(R"({"activePlayers":[{
      "name":" Aelric ","shard":"Quorvin","level":50,"realm":"Albion","realmId":1,
      "race":"Briton","raceId":2,"class":"Paladin","classId":3,"guild":"  Knights of Camlann ",
      "regionId":4,"region":"Camelot Hills","zoneId":5,"zone":"Cotswold","other":[1,{}]}]})");
  ASSERT_EQ(roster.size(), 1u);
  const ActivePlayer& p = roster[0];
  EXPECT_EQ(p.name, " Aelric ");  // names keep their spaces
  EXPECT_EQ(p.shard, "Quorvin");
  EXPECT_EQ(p.level, 50u);
  EXPECT_EQ(p.realm, "Albion");
  EXPECT_EQ(p.realm_id, 1u);
  EXPECT_EQ(p.race, "Briton");
  EXPECT_EQ(p.race_id, 2u);
  EXPECT_EQ(p.class_name, "Paladin");
  EXPECT_EQ(p.class_id, 3u);
  // Unlike the name, the guild is trimmed.
  EXPECT_EQ(p.guild, "Knights of Camlann");
  EXPECT_EQ(p.region_id, 4u);
  EXPECT_EQ(p.region, "Camelot Hills");
  EXPECT_EQ(p.zone_id, 5u);
  EXPECT_EQ(p.zone, "Cotswold");
}

TEST(ActivePlayerRoster, ValuesOfOtherTypesGiveDefaults) {
  struct Case {
    const char* element;
    ActivePlayer expected;
  };
  const auto with = [](auto set) {
    ActivePlayer p;
    set(p);
    return p;
  };
  // Only camelCase keys are read, so snake_case twins never count. Ids and levels must be
  // non-negative integers; -1, 1.0, 1e2 and 60.0 are rejected. A level keeps its low 32 bits:
  // 4294967297 is 2^32 + 1 and becomes 1, while 2^64 − 1 becomes 4294967295. 2^64 no longer fits
  // and gives the default. Blank guilds stay empty, keys are case-sensitive, and a non-object
  // element yields a default player.
  const Case cases[] = {
      {R"({"realmId":"1","realm_id":2})", with([](ActivePlayer& p) { p.realm_id = 2; })},
      {R"({"raceId":7,"race_id":8})", with([](ActivePlayer& p) { p.race_id = 7; })},
      {R"({"classId":null,"class_id":9})", with([](ActivePlayer& p) { p.class_id = 9; })},
      {R"({"regionId":-1,"region_id":1.0,"zoneId":1e2,"zone_id":"3"})", ActivePlayer{}},
      {R"({"level":60.0})", ActivePlayer{}},
      {R"({"level":4294967297})", with([](ActivePlayer& p) { p.level = 1; })},
      {R"({"level":18446744073709551615})", with([](ActivePlayer& p) { p.level = 4294967295u; })},
      {R"({"level":18446744073709551616})", ActivePlayer{}},
      {R"({"guild":"   "})", ActivePlayer{}},
      {R"({"guild":""})", ActivePlayer{}},
      {R"({"guild":5,"name":5,"Name":"x","LEVEL":3})", ActivePlayer{}},
      {R"({"guild":"\u3000Ward\u00a0"})", with([](ActivePlayer& p) { p.guild = "Ward"; })},
      {R"("Aelric")", ActivePlayer{}},
      {R"(42)", ActivePlayer{}},
      {R"([{"name":"x"}])", ActivePlayer{}},
  };
  for (const Case& c : cases) {
    // Each element is wrapped as the only entry of an activePlayers array.
    const auto roster = roster_of(std::string(R"({"activePlayers":[)") + c.element + "]}");
    ASSERT_EQ(roster.size(), 1u) << c.element;
    EXPECT_EQ(roster[0], c.expected) << c.element;
  }
}

TEST(ActivePlayerRoster, TheFirstPresentKeyDecides) {
  struct Case {
    const char* document;
    std::vector<std::string> names;
  };
  // The first present key decides with no fall-through. A null, non-array or empty value ends with
  // an empty roster even when a later key holds players. Key names are case-sensitive, and a
  // top-level value that is not an object gives nothing.
  const Case cases[] = {
      {R"({"activePlayers":[{"name":"a"}],"active_players":[{"name":"b"}],"players":[{"name":"c"}]})",
       {"a"}},
      {R"({"active_players":[{"name":"b"}],"players":[{"name":"c"}]})", {"b"}},
      {R"({"players":[{"name":"c"},{"name":"d"}]})", {"c", "d"}},
      {R"({"activePlayers":null,"active_players":[{"name":"b"}]})", {}},
      {R"({"activePlayers":{"name":"a"},"players":[{"name":"c"}]})", {}},
      {R"({"activePlayers":[],"players":[{"name":"c"}]})", {}},
      {R"({"players":12})", {}},
      {R"({"ActivePlayers":[{"name":"a"}]})", {}},
      {R"([{"name":"a"}])", {}},
      {R"("players")", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    for (const ActivePlayer& p : roster_of(c.document)) names.push_back(p.name);
    EXPECT_EQ(names, c.names) << c.document;
  }
}

TEST(ActivePlayerRoster, NoLimitAndNoRemovalOfDuplicates) {
  // Every element yields an entry, non-objects included, and duplicate names are kept.
  const auto roster = roster_of(R"({"players":["x",3,{"name":"a"},{"name":"a"},{},null]})");
  ASSERT_EQ(roster.size(), 6u);
  EXPECT_EQ(roster[0], ActivePlayer{});
  EXPECT_EQ(roster[1], ActivePlayer{});
  EXPECT_EQ(roster[2].name, "a");
  EXPECT_EQ(roster[3].name, "a");
}

}  // namespace
}  // namespace quorvin
