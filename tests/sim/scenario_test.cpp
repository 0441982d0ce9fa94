/*
 * Exercises ParseScenario, which takes JSON text and returns a result with an ok flag, an error
 * message and the parsed scenario. The first tests cover input that is accepted: a full scenario,
 * the nesting limit, extreme integers, defaults, time zones and server settings. The last one
 * feeds a table of broken inputs and compares the whole error text, so rewording a message in the
 * parser means changing its row here. The tests share no state, and each parses its own text.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "sim/scenario.h"

using sim::ParseScenario;

namespace {

TEST(Scenario, FullScenarioParses) {
  auto r = ParseScenario(R"({
    "seed": 7, "screen": [720, 1280],
    "config": {"blockLifeRecent": 1.0},
    "prefs": {"PlayerMaxLevel": 3, "volume": 0.5, "PlayerId": "42"},
    "maps": {"12": "x=y=1,=z=2,"},
    "levelConfig": {"12": "12 30 8"},
    "actions": [
      {"do": "launch"},
      {"do": "startLevel", "level": 12},
      {"do": "startMode", "mode": "Infinite"},
      {"do": "click", "window": "MapPreviewWindow", "widget": "playBtn"},
      {"do": "shoot", "angle": -12.5},
      {"do": "shootAt", "x": 1, "y": 2.5},
      {"do": "drag", "angle": 3}, {"do": "release"},
      {"do": "prop", "prop": "SuperAim"},
      {"do": "frames", "n": 10}, {"do": "seconds", "t": 1.5},
      {"do": "dump"}
    ]})");
  ASSERT_TRUE(r.ok) << r.error;
  const auto& s = r.scenario;
  // The seed is an optional, and an empty optional never equals 7, so this also proves that the
  // seed was set.
  EXPECT_EQ(s.seed, 7);
  EXPECT_EQ(s.screenWidth, 720);
  EXPECT_EQ(s.screenHeight, 1280);
  // std::get throws if the variant holds another type, so these three lines pin how the JSON form
  // picks the stored type: 3 becomes an int, 0.5 a float, and the quoted "42" stays a string
  // although it looks like a number.
  EXPECT_EQ(std::get<int>(s.prefs.at("PlayerMaxLevel")), 3);
  EXPECT_FLOAT_EQ(std::get<float>(s.prefs.at("volume")), 0.5f);
  EXPECT_EQ(std::get<std::string>(s.prefs.at("PlayerId")), "42");
  // The JSON key is the text "12", but the map is keyed by the integer 12. The value must come
  // through unchanged, trailing comma included.
  EXPECT_EQ(s.maps.at(12), "x=y=1,=z=2,");
  EXPECT_EQ(s.levelConfig.at(12), "12 30 8");
  // This has to be an ASSERT, because the lines below index up to actions[11] and would read past
  // the end of a shorter list.
  ASSERT_EQ(s.actions.size(), 12u);
  EXPECT_EQ(s.actions[1].level, 12);
  EXPECT_EQ(s.actions[3].widget, "playBtn");
  EXPECT_DOUBLE_EQ(s.actions[4].angle, -12.5);
  EXPECT_DOUBLE_EQ(s.actions[5].y, 2.5);
  // The short keys "n" and "t" of the JSON land in the fields frames and seconds.
  EXPECT_EQ(s.actions[9].frames, 10);
  EXPECT_DOUBLE_EQ(s.actions[10].seconds, 1.5);
  // Each action carries its place in the same form the error messages use, counted from zero.
  EXPECT_EQ(s.actions[11].where, "actions[11]");
}

TEST(Scenario, NestingDeeperThanTheCapIsRefusedBeforeItIsRead) {
  // The brackets balance, so depth is the only thing wrong with this JSON. At 100000 levels it is
  // far beyond the cap of 256.
  std::string deep = R"({"config": {"a": )" + std::string(100000, '[') + std::string(100000, ']') + "}}";
  auto r = ParseScenario(deep);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "scenario is not valid JSON: nested deeper than 256 levels");
  // Brackets inside strings are text, not nesting.
  r = ParseScenario(R"({"maps": {"1": ")" + std::string(1000, '[') + R"("}})");
  EXPECT_TRUE(r.ok) << r.error;
}

// The largest seed written as a float and the smallest beyond its range.
TEST(Scenario, IntegralFloatsAtTheEdgeOfTheRangeAreKept) {
  // Both numbers are powers of two, -2^63 and -2^31, which a double holds exactly, so they convert
  // without loss. The positive end differs: 9223372036854775807.0 rounds up to 2^63 and is refused
  // in the table of bad cases.
  auto r = ParseScenario(R"({"seed": -9223372036854775808.0, "actions": [{"do": "startLevel", "level": -2147483648.0}]})");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(*r.scenario.seed, std::numeric_limits<long long>::min());
  // The level of an action is limited only by the range of int here, unlike the keys of maps and
  // levelConfig, which must lie between 1 and 1240.
  EXPECT_EQ(r.scenario.actions[0].level, std::numeric_limits<int>::min());
}

TEST(Scenario, EmptyObjectIsAValidScenarioWithDefaults) {
  auto r = ParseScenario("{}");
  ASSERT_TRUE(r.ok);
  // A missing seed stays empty instead of becoming 0, so it can be told apart from a seed of 0.
  EXPECT_FALSE(r.scenario.seed.has_value());
  EXPECT_EQ(r.scenario.screenWidth, 1080);
  EXPECT_EQ(r.scenario.screenHeight, 1920);
  EXPECT_TRUE(r.scenario.actions.empty());
  EXPECT_EQ(engine::WallClock::FormatIso8601(r.scenario.now), sim::kDefaultNow);
  EXPECT_FALSE(r.scenario.server.enabled);
}

TEST(Scenario, NowReadsIso8601TimesInAnyZone) {
  // The offset is taken away to reach UTC: 08:30 at +08:00 is 00:30, and 00:30 at -0130 is 02:00.
  // Fractions are printed with three digits and left out for whole seconds. The 1969 row lies half
  // a second before the Unix epoch, where the time counted from it is negative.
  const struct {
    const char* now;
    const char* utc;
  } cases[] = {
      {"2025-03-01T08:30:00Z", "2025-03-01T08:30:00Z"},
      {"2025-03-01T08:30:00.250Z", "2025-03-01T08:30:00.250Z"},
      {"2025-03-01T08:30:00+08:00", "2025-03-01T00:30:00Z"},
      {"2025-03-01T00:30:00-0130", "2025-03-01T02:00:00Z"},
      {"2025-03-01 08:30", "2025-03-01T08:30:00Z"},  // no zone: UTC
      {"2024-02-29", "2024-02-29T00:00:00Z"},
      {"1969-12-31T23:59:59.5Z", "1969-12-31T23:59:59.500Z"},
  };
  for (const auto& c : cases) {
    auto r = ParseScenario(nlohmann::json{{"now", c.now}}.dump());
    ASSERT_TRUE(r.ok) << c.now << ": " << r.error;
    EXPECT_EQ(engine::WallClock::FormatIso8601(r.scenario.now), c.utc) << c.now;
  }
}

TEST(Scenario, ServerIsTrueOrAnObjectOfSettingsAsText) {
  auto on = ParseScenario(R"({"server": true})");
  ASSERT_TRUE(on.ok) << on.error;
  EXPECT_TRUE(on.scenario.server.enabled);
  EXPECT_TRUE(on.scenario.server.settings.empty());
  auto off = ParseScenario(R"({"server": false})");
  // False is accepted and leaves the server disabled, the same as omitting the key.
  ASSERT_TRUE(off.ok) << off.error;
  EXPECT_FALSE(off.scenario.server.enabled);
  auto set = ParseScenario(R"({"server": {"economy.cash_limit": 0.5, "economy.packet_daily_cap": 3,
                                          "log_level": "warn", "economy.first_packets": true}})");
  ASSERT_TRUE(set.ok) << set.error;
  EXPECT_TRUE(set.scenario.server.enabled);
  using Settings = std::vector<std::pair<std::string, std::string>>;
  // The vector comparison depends on order. The expected pairs are sorted by key, not in the order
  // written above, and numbers and booleans have become text.
  EXPECT_EQ(set.scenario.server.settings, (Settings{{"economy.cash_limit", "0.5"},
                                                    {"economy.first_packets", "true"},
                                                    {"economy.packet_daily_cap", "3"},
                                                    {"log_level", "warn"}}));
}

// One input and the exact, complete message it must produce.
struct BadCase {
  const char* text;
  const char* error;
};

TEST(Scenario, MalformedScenariosNameThePlace) {
  const BadCase cases[] = {
      {"{\"seed\": 1,\n  \"actions\": [}", "scenario is not valid JSON at line 2, column 15"},
      {"[]", "scenario: expected an object, got an array"},
      {R"({"sead": 1})", "scenario: unknown key \"sead\""},
      {R"({"seed": "7"})", "seed: expected an integer, got a string"},
      {R"({"screen": [1080]})", "screen: expected [width, height]"},
      {R"({"screen": [1080, 0]})", "screen[1]: out of range"},
      {R"({"prefs": {"a": true}})", "prefs.a: expected an integer, a number or a string, got a boolean"},
      {R"({"maps": {"one": "x"}})", "maps.one: \"one\" is not a level number"},
      {R"({"maps": {"0": "x"}})", "maps.0: level numbers start at 1"},
      {R"({"levelConfig": {"3": 4}})", "levelConfig.3: expected a string, got an integer"},
      {R"({"levelConfig": {"999999999": "1, 3, 10"}})", "levelConfig.999999999: level numbers end at 1240"},
      {R"({"maps": {"1241": "x"}})", "maps.1241: level numbers end at 1240"},
      {R"({"seed": 1e400})", "scenario is not valid JSON: a number is out of range"},
      {R"({"seed": 9223372036854775807.0})", "seed: out of range"},
      {R"({"seed": -1e19})", "seed: out of range"},
      {R"({"actions": {}})", "actions: expected an array, got an object"},
      {R"({"actions": [{"do": "launch"}, {"angle": 3}]})", "actions[1]: missing \"do\""},
      {R"({"actions": [{"do": "jump"}]})", "actions[0].do: unknown action \"jump\""},
      {R"({"actions": [{"do": "shoot", "angle": "left"}]})", "actions[0].angle: expected a number, got a string"},
      {R"({"actions": [{"do": "shoot"}]})", "actions[0]: missing \"angle\""},
      {R"({"actions": [{"do": "shoot", "angle": 1, "speed": 2}]})", "actions[0]: unknown key \"speed\""},
      {R"({"actions": [{"do": "frames", "n": 1.5}]})", "actions[0].n: expected an integer, got a fraction"},
      {R"({"actions": [{"do": "seconds", "t": -1}]})", "actions[0].t: out of range"},
      {R"({"actions": [{"do": "startLevel", "level": 2147483648}]})", "actions[0].level: out of range"},
      {R"({"actions": [{"do": "startLevel", "level": -2147483649}]})", "actions[0].level: out of range"},
      {R"({"actions": [{"do": "startLevel", "level": 2.5}]})", "actions[0].level: expected an integer, got a fraction"},
      {R"({"actions": [{"do": "startMode", "mode": "Endless"}]})",
       "actions[0].mode: expected \"Normal\", \"Infinite\" or \"Hundred\""},
      {R"({"actions": [{"do": "click", "window": "W"}]})", "actions[0]: missing \"widget\""},
      {R"({"now": 1735689600})", "now: expected a string, got an integer"},
      {R"({"now": "yesterday"})", "now: expected an ISO 8601 date and time such as \"2025-03-01T08:30:00Z\""},
      {R"({"now": "2025-02-30T00:00:00Z"})", "now: no such date"},
      {R"({"now": "2025-02-03T24:00:00Z"})", "now: no such time of day"},
      {R"({"now": "2025-02-03T10:00:00Z tomorrow"})", "now: unexpected text after the date and time"},
      {R"({"server": "yes"})", "server: expected true or an object of server settings, got a string"},
      {R"({"server": {"port": 9000}})", "server.port: set by the runner"},
      {R"({"server": {"database": "/tmp/x.db"}})", "server.database: set by the runner"},
      {R"({"server": {"economy.cash_limit": [1]}})", "server.economy.cash_limit: expected a string, a number or a boolean, got an array"},
      {R"({"server": {"log_level": "info\nport = 1"}})", "server.log_level: a setting is one line"},
      {R"({"actions": [{"do": "publishConfig"}]})", "actions[0]: missing \"config\""},
      {R"({"actions": [{"do": "publishConfig", "config": [1]}]})", "actions[0].config: expected an object, got an array"},
  };
  for (const BadCase& c : cases) {
    auto r = ParseScenario(c.text);
    // EXPECT lets the loop go on after a failure, so one run reports every broken row, and the
    // appended input text tells which row it was.
    EXPECT_FALSE(r.ok) << c.text;
    EXPECT_EQ(r.error, c.error) << c.text;
  }
}

}  // namespace
