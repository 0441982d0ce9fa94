#include <gtest/gtest.h>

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
  EXPECT_EQ(s.seed, 7);
  EXPECT_EQ(s.screenWidth, 720);
  EXPECT_EQ(s.screenHeight, 1280);
  EXPECT_EQ(std::get<int>(s.prefs.at("PlayerMaxLevel")), 3);
  EXPECT_FLOAT_EQ(std::get<float>(s.prefs.at("volume")), 0.5f);
  EXPECT_EQ(std::get<std::string>(s.prefs.at("PlayerId")), "42");
  EXPECT_EQ(s.maps.at(12), "x=y=1,=z=2,");
  EXPECT_EQ(s.levelConfig.at(12), "12 30 8");
  ASSERT_EQ(s.actions.size(), 12u);
  EXPECT_EQ(s.actions[1].level, 12);
  EXPECT_EQ(s.actions[3].widget, "playBtn");
  EXPECT_DOUBLE_EQ(s.actions[4].angle, -12.5);
  EXPECT_DOUBLE_EQ(s.actions[5].y, 2.5);
  EXPECT_EQ(s.actions[9].frames, 10);
  EXPECT_DOUBLE_EQ(s.actions[10].seconds, 1.5);
  EXPECT_EQ(s.actions[11].where, "actions[11]");
}

TEST(Scenario, EmptyObjectIsAValidScenarioWithDefaults) {
  auto r = ParseScenario("{}");
  ASSERT_TRUE(r.ok);
  EXPECT_FALSE(r.scenario.seed.has_value());
  EXPECT_EQ(r.scenario.screenWidth, 1080);
  EXPECT_EQ(r.scenario.screenHeight, 1920);
  EXPECT_TRUE(r.scenario.actions.empty());
}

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
  };
  for (const BadCase& c : cases) {
    auto r = ParseScenario(c.text);
    EXPECT_FALSE(r.ok) << c.text;
    EXPECT_EQ(r.error, c.error) << c.text;
  }
}

}  // namespace
