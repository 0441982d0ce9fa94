#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/runner.h"
#include "sim/scenario.h"

namespace {

// A map text: `rows` rows of 11 cells, every cell type 0 except those given.
struct Cell {
  int row, column, type, life;
};
std::string Map(int rows, const std::vector<Cell>& cells) {
  std::vector<int> types(rows * 11, 0), lives(rows * 11, 0);
  for (const Cell& c : cells) {
    types[c.row * 11 + c.column] = c.type;
    lives[c.row * 11 + c.column] = c.life;
  }
  auto layer = [](const std::vector<int>& v) {
    std::string s;
    for (int x : v) s += std::to_string(x) + ",";
    return s;
  };
  return "[map]=type=" + layer(types) + "=life=" + layer(lives);
}

nlohmann::json RunScenario(const nlohmann::json& scenario) {
  sim::ParseResult parsed = sim::ParseScenario(scenario.dump());
  EXPECT_TRUE(parsed.ok) << parsed.error;
  sim::RunResult run = sim::Run(parsed.scenario);
  EXPECT_TRUE(run.ok) << run.error;
  return nlohmann::json::parse(run.output.dump());
}

// Level 1 with one double-life block straight above the launch point; three
// balls, no extra balls, lives as written. Type 2 keeps the loader from
// seeding random diamond blocks (it only converts type 1).
nlohmann::json OneBlockLevel() {
  return {{"seed", 5},
          {"config", {{"blockLifeRecent", 1.0}, {"startExtraBall", 0}}},
          {"maps", {{"1", Map(12, {{6, 5, 2, 1}})}}},
          {"levelConfig", {{"1", "1, 3, 10"}}}};
}

TEST(Runner, ALevelPlayedToAWin) {
  nlohmann::json s = OneBlockLevel();
  s["actions"] = {{{"do", "launch"}},
                  {{"do", "dump"}},
                  {{"do", "click"}, {"window", "MapPreviewWindow"}, {"widget", "playBtn"}},
                  {{"do", "shoot"}, {"angle", 0}},
                  {{"do", "seconds"}, {"t", 2}}};
  nlohmann::json out = RunScenario(s);
  ASSERT_EQ(out["snapshots"].size(), 1u);
  const auto& before = out["snapshots"][0];
  EXPECT_EQ(before["mode"], "Normal");
  EXPECT_EQ(before["level"], 1);
  EXPECT_EQ(before["isGameStart"], false);
  EXPECT_EQ(before["allLife"], 2);
  EXPECT_EQ(before["balls"]["count"], 3);
  EXPECT_EQ(before["windows"], nlohmann::json::array({"MainGameWindow", "MapPreviewWindow"}));

  const auto& final = out["final"];
  EXPECT_TRUE(out["errors"].empty()) << out["errors"];
  EXPECT_EQ(final["isGameWin"], true);
  EXPECT_EQ(final["isGameStart"], false);
  EXPECT_EQ(final["allLife"], 0);
  EXPECT_GT(final["score"]["level"].get<int>(), 0);
  bool winWindow = false;
  for (auto& w : final["windows"]) winWindow = winWindow || w == "GameWinWindow";
  EXPECT_TRUE(winWindow) << final["windows"];
}

TEST(Runner, ALevelPlayedToALoss) {
  nlohmann::json s = OneBlockLevel();
  // A wall of strong blocks in the last map row (the loader appends an empty
  // row below it): one advance brings it to the last visible row, and the
  // next turn end loses the game.
  std::vector<Cell> wall;
  for (int c = 0; c < 11; ++c) wall.push_back({11, c, 2, 500});
  s["maps"]["1"] = Map(12, wall);
  s["actions"] = {{{"do", "launch"}},
                  {{"do", "click"}, {"window", "MapPreviewWindow"}, {"widget", "playBtn"}},
                  {{"do", "shoot"}, {"angle", 30}},
                  {{"do", "dump"}},
                  {{"do", "shoot"}, {"angle", -30}},
                  {{"do", "seconds"}, {"t", 2}}};
  nlohmann::json out = RunScenario(s);
  EXPECT_TRUE(out["errors"].empty()) << out["errors"];
  const auto& mid = out["snapshots"][0];
  EXPECT_EQ(mid["round"], 1);
  EXPECT_EQ(mid["isGameStart"], true);
  const auto& final = out["final"];
  EXPECT_EQ(final["isGameWin"], false);
  EXPECT_EQ(final["isGameStart"], false);
  bool loseWindow = false;
  for (auto& w : final["windows"]) loseWindow = loseWindow || w == "LoseChanceWindow" || w == "GameLoseWindow";
  EXPECT_TRUE(loseWindow) << final["windows"];
}

TEST(Runner, TheSameScenarioGivesTheSameOutputEveryRun) {
  nlohmann::json s = OneBlockLevel();
  s["maps"].erase("1");  // the shipped level 1, with its random diamond blocks
  s.erase("levelConfig");
  s["actions"] = {{{"do", "launch"}},
                  {{"do", "click"}, {"window", "MapPreviewWindow"}, {"widget", "playBtn"}},
                  {{"do", "shoot"}, {"angle", 12.5}},
                  {{"do", "dump"}},
                  {{"do", "shoot"}, {"angle", -40}}};
  nlohmann::json a = RunScenario(s), b = RunScenario(s);
  EXPECT_EQ(a.dump(), b.dump());
  EXPECT_EQ(a["final"]["round"], 2);

  // And a level played to its win.
  nlohmann::json win = OneBlockLevel();
  win["actions"] = {{{"do", "launch"}},
                    {{"do", "click"}, {"window", "MapPreviewWindow"}, {"widget", "playBtn"}},
                    {{"do", "shoot"}, {"angle", 0}},
                    {{"do", "seconds"}, {"t", 2}}};
  nlohmann::json w1 = RunScenario(win), w2 = RunScenario(win);
  EXPECT_EQ(w1["final"]["isGameWin"], true);
  EXPECT_EQ(w1.dump(), w2.dump());
}

TEST(Runner, ActionsThatCannotRunAreReportedAndTheRunGoesOn) {
  nlohmann::json s = OneBlockLevel();
  s["actions"] = {{{"do", "shoot"}, {"angle", 0}},  // nothing loaded yet
                  {{"do", "click"}, {"window", "PauseWindow"}, {"widget", "resumeBtn"}},
                  {{"do", "launch"}},
                  {{"do", "shoot"}, {"angle", 0}},  // still in the preview
                  {{"do", "dump"}}};
  nlohmann::json out = RunScenario(s);
  ASSERT_EQ(out["errors"].size(), 3u) << out["errors"];
  EXPECT_EQ(out["errors"][0], "actions[0] (shoot): shooting is not allowed now");
  EXPECT_EQ(out["errors"][1], "actions[1] (click): window PauseWindow is not open");
  EXPECT_EQ(out["errors"][2], "actions[3] (shoot): shooting is not allowed now");
  EXPECT_EQ(out["snapshots"].size(), 1u);
}

TEST(Runner, ABadConfigurationKeyIsRefusedWithItsName) {
  sim::ParseResult parsed = sim::ParseScenario(R"({"config": {"startExtraBall": "many"}})");
  ASSERT_TRUE(parsed.ok);
  sim::RunResult run = sim::Run(parsed.scenario);
  EXPECT_FALSE(run.ok);
  EXPECT_NE(run.error.find("config: startExtraBall"), std::string::npos) << run.error;
}

}  // namespace

namespace {

TEST(Runner, PropsAreUsedThroughTheirButtonsOncePerTurn) {
  nlohmann::json s = OneBlockLevel();
  s["prefs"] = {{"PLAYER_PROPS_DATASuperAim", 2}};
  s["actions"] = {{{"do", "launch"}},
                  {{"do", "click"}, {"window", "MapPreviewWindow"}, {"widget", "playBtn"}},
                  {{"do", "prop"}, {"prop", "SuperAim"}},
                  {{"do", "prop"}, {"prop", "SuperAim"}},
                  {{"do", "prop"}, {"prop", "Teleport"}},
                  {{"do", "drag"}, {"angle", 20}},
                  {{"do", "dump"}},
                  {{"do", "release"}}};
  nlohmann::json out = RunScenario(s);
  ASSERT_EQ(out["errors"].size(), 2u) << out["errors"];
  EXPECT_EQ(out["errors"][0], "actions[3] (prop): prop SuperAim cannot be used now");
  EXPECT_EQ(out["errors"][1], "actions[4] (prop): no prop named Teleport");
  const auto& aiming = out["snapshots"][0];
  ASSERT_TRUE(aiming["aim"].is_object()) << aiming["aim"];
  EXPECT_GT(aiming["aim"]["dots"].size(), 20u);  // the long super-aim line
  EXPECT_EQ(aiming["prefs"]["PLAYER_PROPS_DATASuperAim"], 1);  // one use, one stock
}

}  // namespace
