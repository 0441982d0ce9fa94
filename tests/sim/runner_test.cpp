#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "map_text.h"
#include "sim/runner.h"
#include "sim/scenario.h"

namespace {

using simtest::Cell;
using simtest::Map;

// The level loads, and windows open and close with their animations, over
// a number of frames; a second covers every one of them.
const nlohmann::json kSettle = {{"do", "frames"}, {"n", 60}};

// With $BV_RUNNER_SCENARIO_DIR set, every scenario played here is also
// written there (one file per scenario), so that another build of the runner
// (the WebAssembly one) can be checked against this one on the same inputs.
void KeepScenario(const nlohmann::json& scenario) {
  const char* dir = std::getenv("BV_RUNNER_SCENARIO_DIR");
  if (dir == nullptr || *dir == '\0') return;
  static int count = 0;
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(test->test_suite_name()) + "." + test->name() + "." + std::to_string(++count);
  std::ofstream(std::filesystem::path(dir) / (name + ".json")) << scenario.dump(2) << "\n";
}

nlohmann::json RunScenario(const nlohmann::json& scenario) {
  KeepScenario(scenario);
  sim::ParseResult parsed = sim::ParseScenario(scenario.dump());
  EXPECT_TRUE(parsed.ok) << parsed.error;
  sim::RunResult run = sim::Run(parsed.scenario);
  EXPECT_TRUE(run.ok) << run.error;
  return nlohmann::json::parse(run.output.dump());
}

// A scenario every action of which should run.
nlohmann::json RunClean(const nlohmann::json& scenario) {
  nlohmann::json out = RunScenario(scenario);
  EXPECT_TRUE(out["errors"].empty()) << out["errors"];
  return out;
}

nlohmann::json Click(const std::string& window, const std::string& widget) {
  return {{"do", "click"}, {"window", window}, {"widget", widget}};
}
nlohmann::json Launch() { return {{"do", "launch"}}; }
nlohmann::json Dump() { return {{"do", "dump"}}; }
// Angles and times as given: an int stays an int in the scenario.
nlohmann::json Shoot(const nlohmann::json& angle) { return {{"do", "shoot"}, {"angle", angle}}; }
nlohmann::json Drag(const nlohmann::json& angle) { return {{"do", "drag"}, {"angle", angle}}; }
nlohmann::json Seconds(const nlohmann::json& t) { return {{"do", "seconds"}, {"t", t}}; }
nlohmann::json Release() { return {{"do", "release"}}; }
nlohmann::json Prop(const std::string& prop) { return {{"do", "prop"}, {"prop", prop}}; }

bool Has(const nlohmann::json& list, const std::string& name) {
  for (auto& entry : list)
    if (entry == name) return true;
  return false;
}

// Launches a first run and leaves level 1's preview.
nlohmann::json PlayLevelOne() {
  return {Launch(),
          kSettle,
          Click("MapPreviewWindow", "playBtn"),
          kSettle};
}

nlohmann::json Then(nlohmann::json actions, const nlohmann::json& more) {
  for (auto& a : more) actions.push_back(a);
  return actions;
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

TEST(Runner, ALevelIsWonAndTheWinWindowLeadsToTheNextLevel) {
  nlohmann::json s = OneBlockLevel();
  s["maps"]["2"] = Map(12, {{6, 5, 2, 3}});
  s["levelConfig"]["2"] = "2, 3, 10";
  s["actions"] = {Launch(),
                  kSettle,
                  Dump(),
                  Click("MapPreviewWindow", "playBtn"),
                  kSettle,
                  Shoot(0),
                  Seconds(3),
                  Dump(),
                  Click("GameWinWindow", "nextLevelBtn"),
                  kSettle,
                  Dump(),
                  Click("MapPreviewWindow", "playBtn"),
                  kSettle};
  nlohmann::json out = RunClean(s);
  ASSERT_EQ(out["snapshots"].size(), 3u);
  const auto& preview = out["snapshots"][0];
  EXPECT_EQ(preview["mode"], "Normal");
  EXPECT_EQ(preview["level"], 1);
  EXPECT_EQ(preview["isGameStart"], false);
  EXPECT_EQ(preview["allLife"], 2);
  EXPECT_EQ(preview["balls"]["count"], 3);
  EXPECT_EQ(preview["windows"], nlohmann::json::array({"MainGameWindow", "MapPreviewWindow"}));

  const auto& won = out["snapshots"][1];
  EXPECT_EQ(won["isGameWin"], true);
  EXPECT_EQ(won["isGameStart"], false);
  EXPECT_EQ(won["allLife"], 0);
  EXPECT_GT(won["score"]["level"].get<int>(), 0);
  EXPECT_TRUE(Has(won["windows"], "GameWinWindow")) << won["windows"];
  EXPECT_EQ(won["prefs"]["PLAYER_MAX_LEVEL"], 2);
  EXPECT_TRUE(Has(won["sounds"], "gamestart")) << won["sounds"];  // from the preview's play button

  const auto& next = out["snapshots"][2];
  EXPECT_EQ(next["level"], 2);
  EXPECT_EQ(next["allLife"], 6);  // the block type doubles its life
  EXPECT_FALSE(Has(next["windows"], "GameWinWindow")) << next["windows"];
  EXPECT_TRUE(Has(next["windows"], "MapPreviewWindow")) << next["windows"];
  EXPECT_EQ(out["final"]["isGameStart"], true);
  EXPECT_EQ(out["final"]["level"], 2);
}

// A wall of strong blocks in the last map row (the loader appends an empty
// row below it): one advance brings it to the last visible row, and the next
// turn end loses the game.
nlohmann::json WallLevel() {
  nlohmann::json s = OneBlockLevel();
  std::vector<Cell> wall;
  for (int c = 0; c < 11; ++c) wall.push_back({11, c, 2, 500});
  s["maps"]["1"] = Map(12, wall);
  return s;
}

// A loss that offers the second chance.
nlohmann::json LoseLevelOne() {
  return Then(PlayLevelOne(), {Shoot(30), Shoot(-30), kSettle});
}

TEST(Runner, ALossOffersASecondChanceThatDiamondsBuy) {
  nlohmann::json s = WallLevel();
  // A block far from the wall, so clearing the last rows does not win the level.
  std::vector<Cell> cells;
  for (int c = 0; c < 11; ++c) cells.push_back({11, c, 2, 500});
  cells.push_back({2, 5, 2, 500});
  s["maps"]["1"] = Map(12, cells);
  s["prefs"] = {{"PLAYER_DIAMOND_KEY", 500}};
  s["actions"] = Then(PlayLevelOne(), {Shoot(30),
                                       Dump(),
                                       Shoot(-30),
                                       kSettle,
                                       Dump(),
                                       Click("LoseChanceWindow", "threeRowBtn"),
                                       kSettle,
                                       Dump(),
                                       Shoot(10)});
  nlohmann::json out = RunClean(s);
  ASSERT_EQ(out["snapshots"].size(), 3u);
  EXPECT_EQ(out["snapshots"][0]["round"], 1);
  EXPECT_EQ(out["snapshots"][0]["isGameStart"], true);

  const auto& lost = out["snapshots"][1];
  EXPECT_EQ(lost["isGameWin"], false);
  EXPECT_EQ(lost["isGameStart"], false);
  EXPECT_TRUE(Has(lost["windows"], "LoseChanceWindow")) << lost["windows"];

  const auto& revived = out["snapshots"][2];
  EXPECT_EQ(revived["isGameStart"], true);
  EXPECT_FALSE(Has(revived["windows"], "LoseChanceWindow")) << revived["windows"];
  EXPECT_FALSE(Has(revived["windows"], "GameLoseWindow")) << revived["windows"];
  EXPECT_LT(revived["prefs"]["PLAYER_DIAMOND_KEY"].get<int>(), 500);
  // The chance cleared the wall out of the last rows.
  const auto& rows = revived["board"];
  for (size_t r = rows.size() - 3; r < rows.size(); ++r)
    for (auto& cell : rows[r]) EXPECT_EQ(cell[1], 0) << "row " << r;
  EXPECT_EQ(out["final"]["round"], lost["round"].get<int>() + 1);  // play went on
}

TEST(Runner, AnUnansweredOrUnaffordableChanceEndsInTheLoseWindow) {
  struct Case {
    const char* name;
    int diamonds;
    nlohmann::json actions;
  };
  const Case cases[] = {
      {"countdown", 500, nlohmann::json::array({Seconds(11)})},
      {"no diamonds", 0,
       {Click("LoseChanceWindow", "threeRowBtn"), kSettle}},
      {"closed", 500, {Click("LoseChanceWindow", "closeBtn"), kSettle}},
  };
  for (const Case& c : cases) {
    nlohmann::json s = WallLevel();
    s["prefs"] = {{"PLAYER_DIAMOND_KEY", c.diamonds}};
    s["actions"] = Then(LoseLevelOne(), c.actions);
    nlohmann::json out = RunScenario(s);
    EXPECT_TRUE(out["errors"].empty()) << c.name << ": " << out["errors"];
    const auto& final = out["final"];
    EXPECT_EQ(final["isGameStart"], false) << c.name;
    EXPECT_EQ(final["prefs"]["PLAYER_DIAMOND_KEY"], c.diamonds) << c.name;
    if (c.diamonds == 0) {
      // Buying with too few diamonds leaves the offer up.
      EXPECT_TRUE(Has(final["windows"], "LoseChanceWindow")) << c.name << ": " << final["windows"];
    } else {
      EXPECT_TRUE(Has(final["windows"], "GameLoseWindow")) << c.name << ": " << final["windows"];
      EXPECT_FALSE(Has(final["windows"], "LoseChanceWindow")) << c.name << ": " << final["windows"];
    }
  }
}

TEST(Runner, PauseThenRestartPlaysTheLevelFromItsStart) {
  nlohmann::json s = OneBlockLevel();
  s["maps"]["1"] = Map(12, {{6, 5, 2, 40}});
  s["actions"] = Then(PlayLevelOne(), {Shoot(0),
                                       Dump(),
                                       Click("MainGameWindow", "pauseBtn"),
                                       kSettle,
                                       Dump(),
                                       Shoot(0),
                                       Click("PauseWindow", "restartBtn"),
                                       kSettle,
                                       Dump()});
  nlohmann::json out = RunScenario(s);
  ASSERT_EQ(out["errors"].size(), 1u) << out["errors"];
  EXPECT_EQ(out["errors"][0], "actions[9] (shoot): shooting is not allowed now");  // paused
  ASSERT_EQ(out["snapshots"].size(), 3u);
  const auto& played = out["snapshots"][0];
  EXPECT_EQ(played["round"], 1);
  EXPECT_LT(played["allLife"].get<int>(), 80);  // the block type doubles its life

  const auto& paused = out["snapshots"][1];
  EXPECT_TRUE(Has(paused["windows"], "PauseWindow")) << paused["windows"];
  EXPECT_EQ(paused["isPause"], true);
  EXPECT_EQ(paused["round"], 1);

  const auto& restarted = out["snapshots"][2];
  EXPECT_FALSE(Has(restarted["windows"], "PauseWindow")) << restarted["windows"];
  EXPECT_EQ(restarted["level"], 1);
  EXPECT_EQ(restarted["round"], 0);
  EXPECT_EQ(restarted["allLife"], 80);
  EXPECT_EQ(restarted["isPause"], false);
  EXPECT_TRUE(Has(restarted["windows"], "MapPreviewWindow")) << restarted["windows"];
}

TEST(Runner, TheSelectionStartsTheEndlessModeWhichEndsInTheLoseWindow) {
  nlohmann::json s = {{"seed", 3}, {"prefs", {{"PLAYER_MAX_LEVEL", 5}}}};
  nlohmann::json actions = {Launch(),
                            kSettle,
                            Dump(),
                            Click("ChoseLevelWindow", "unLimitedModelBtn"),
                            kSettle,
                            Dump()};
  // Bank shots along the wall hit little, so the rows come down.
  for (int i = 0; i < 20; ++i) actions.push_back(Shoot(85));
  actions.push_back(kSettle);
  s["actions"] = actions;
  nlohmann::json out = RunScenario(s);
  ASSERT_EQ(out["snapshots"].size(), 2u);
  const auto& selection = out["snapshots"][0];
  EXPECT_EQ(selection["windows"], nlohmann::json::array({"ChoseLevelWindow"}));

  const auto& endless = out["snapshots"][1];
  EXPECT_EQ(endless["mode"], "Infinite");
  EXPECT_EQ(endless["isGameStart"], true);
  EXPECT_TRUE(Has(endless["windows"], "MainGameWindow")) << endless["windows"];
  EXPECT_FALSE(Has(endless["windows"], "ChoseLevelWindow")) << endless["windows"];

  const auto& final = out["final"];
  EXPECT_EQ(final["mode"], "Infinite");
  EXPECT_EQ(final["isGameStart"], false);
  EXPECT_GT(final["round"].get<int>(), 1);
  EXPECT_TRUE(Has(final["windows"], "GameLoseWindow")) << final["windows"];
  // Every refused shot came after the game was over.
  for (auto& e : out["errors"])
    EXPECT_NE(e.get<std::string>().find("shooting is not allowed now"), std::string::npos) << e;
}

TEST(Runner, ALevelIsChosenOnTheMapThroughItsListItem) {
  nlohmann::json s = {{"prefs", {{"PLAYER_MAX_LEVEL", 5}}}};
  s["actions"] = {Launch(),
                  kSettle,
                  // Level 10 is locked: its button takes no tap.
                  Click("ChoseLevelWindow", "LevelListScrollRect#9/startGameBtn"),
                  Click("ChoseLevelWindow", "LevelListScrollRect#900"),
                  Click("ChoseLevelWindow", "LevelListScrollRect#1/nothing"),
                  Click("ChoseLevelWindow", "LevelListScrollRect#x"),
                  Dump(),
                  Click("ChoseLevelWindow", "LevelListScrollRect#2"),
                  kSettle,
                  Dump(),
                  Click("MapPreviewWindow", "playBtn"),
                  kSettle};
  nlohmann::json out = RunScenario(s);
  const std::string w = "ChoseLevelWindow";
  EXPECT_EQ(out["errors"], nlohmann::json::array({
                               "actions[2] (click): widget LevelListScrollRect#9/startGameBtn of " + w +
                                   " cannot be clicked now",
                               "actions[3] (click): entry 900 of LevelListScrollRect in " + w + " is not shown",
                               "actions[4] (click): the item at LevelListScrollRect#1 has no widget nothing",
                               "actions[5] (click): widget LevelListScrollRect#x: expected F, F#index or F#index/G",
                           }));
  ASSERT_EQ(out["snapshots"].size(), 2u);
  EXPECT_EQ(out["snapshots"][0]["windows"], nlohmann::json::array({w}));
  const auto& preview = out["snapshots"][1];
  EXPECT_EQ(preview["level"], 3);
  EXPECT_EQ(preview["windows"], nlohmann::json::array({"MainGameWindow", "MapPreviewWindow"}));
  EXPECT_EQ(out["final"]["isGameStart"], true);
  EXPECT_EQ(out["final"]["level"], 3);
}

TEST(Runner, TheBallShopSellsTheBallOnAListCardForDiamonds) {
  struct Case {
    int diamonds;
    int diamondsAfter;
    bool bought;
    const char* tip;
  };
  for (const Case& c : {Case{5000, 4600, true, nullptr}, Case{10, 10, false, "Not enough diamonds"}}) {
    nlohmann::json s = {{"prefs", {{"PLAYER_MAX_LEVEL", 5}, {"PLAYER_DIAMOND_KEY", c.diamonds}}}};
    s["actions"] = {Launch(),
                    kSettle,
                    Click("ChoseLevelWindow", "ballShopBtn"),
                    kSettle,
                    Click("BallShopWindow", "ballListRect#3"),
                    kSettle,
                    Dump(),
                    Click("BallShopWindow", "closeBtn"),
                    kSettle};
    nlohmann::json out = RunScenario(s);
    EXPECT_TRUE(out["errors"].empty()) << c.diamonds << ": " << out["errors"];
    ASSERT_EQ(out["snapshots"].size(), 1u);
    const auto& shop = out["snapshots"][0];
    EXPECT_EQ(shop["windows"], nlohmann::json::array({"ChoseLevelWindow", "BallShopWindow"}));
    EXPECT_EQ(shop["prefs"]["PLAYER_DIAMOND_KEY"], c.diamondsAfter) << c.diamonds;
    EXPECT_EQ(Has(shop["events"], "PlayerBallChangeFEvent"), c.bought) << c.diamonds;
    if (c.tip) EXPECT_EQ(shop["tips"], nlohmann::json::array({c.tip}));
    const std::string owned = shop["prefs"].value("PLAYER_BALL_DATA", "");
    EXPECT_EQ(owned.find('4') != std::string::npos, c.bought) << owned;  // the fourth card's ball
    EXPECT_EQ(out["final"]["windows"], nlohmann::json::array({"ChoseLevelWindow"}));
  }
}

TEST(Runner, TheSameScenarioGivesTheSameOutputEveryRun) {
  nlohmann::json s = OneBlockLevel();
  s["maps"].erase("1");  // the shipped level 1, with its random diamond blocks
  s.erase("levelConfig");
  s["actions"] = Then(PlayLevelOne(), {Shoot(12.5), Dump(), Shoot(-40)});
  nlohmann::json a = RunScenario(s), b = RunScenario(s);
  EXPECT_EQ(a.dump(), b.dump());
  EXPECT_EQ(a["final"]["round"], 2);
  // The ball-hit sound plays at most once per 0.05 s of the session's time,
  // not the machine's: the first shot's hits lie further apart than that in
  // game time, though the machine runs the whole shot in a few milliseconds
  // (on the machine's clock only its first hit would sound, or more when the
  // machine is slowed down: the output would vary from run to run).
  const auto& sounds = a["snapshots"][0]["sounds"];
  EXPECT_GE(std::count(sounds.begin(), sounds.end(), "ballCollider"), 2) << sounds;

  // And a level played to its win.
  nlohmann::json win = OneBlockLevel();
  win["actions"] = Then(PlayLevelOne(), {Shoot(0), Seconds(2)});
  nlohmann::json w1 = RunScenario(win), w2 = RunScenario(win);
  EXPECT_EQ(w1["final"]["isGameWin"], true);
  EXPECT_EQ(w1.dump(), w2.dump());
}

TEST(Runner, ActionsThatCannotRunAreReportedAndTheRunGoesOn) {
  nlohmann::json s = OneBlockLevel();
  s["actions"] = {Shoot(0),  // nothing loaded yet
                  Click("PauseWindow", "goonBtn"),
                  Launch(),
                  kSettle,
                  Shoot(0),  // still in the preview
                  Click("MapPreviewWindow", "noSuchBtn"),
                  Click("MapPreviewWindow", "levelText"),
                  Click("MapPreviewWindow", "playBtn#x"),
                  Dump()};
  nlohmann::json out = RunScenario(s);
  EXPECT_EQ(out["errors"], nlohmann::json::array({
                               "actions[0] (shoot): shooting is not allowed now",
                               "actions[1] (click): window PauseWindow is not open",
                               "actions[4] (shoot): shooting is not allowed now",
                               "actions[5] (click): window MapPreviewWindow has no widget noSuchBtn",
                               "actions[6] (click): widget levelText of MapPreviewWindow is not a button or toggle",
                               "actions[7] (click): widget playBtn#x: expected F, F#index or F#index/G",
                           }));
  EXPECT_EQ(out["snapshots"].size(), 1u);
}

TEST(Runner, ABadConfigurationKeyIsRefusedWithItsName) {
  struct Case {
    const char* scenario;
    const char* error;
  } cases[] = {
      {R"({"config": {"startExtraBall": "many"}})", "config: startExtraBall"},
      {R"({"config": {"blockLifeRecent": -2}})", "config: blockLifeRecent: life factor -2 is negative"},
  };
  for (const Case& c : cases) {
    sim::ParseResult parsed = sim::ParseScenario(c.scenario);
    ASSERT_TRUE(parsed.ok) << c.scenario;
    sim::RunResult run = sim::Run(parsed.scenario);
    EXPECT_FALSE(run.ok) << c.scenario;
    EXPECT_NE(run.error.find(c.error), std::string::npos) << run.error;
  }
}

TEST(Runner, PropsAreUsedThroughTheirButtonsOncePerTurn) {
  nlohmann::json s = OneBlockLevel();
  s["prefs"] = {{"PLAYER_PROPS_DATASuperAim", 2}};
  s["actions"] = Then(PlayLevelOne(), {Prop("SuperAim"),
                                       Prop("SuperAim"),
                                       Prop("Teleport"),
                                       Drag(20),
                                       Dump(),
                                       Release()});
  nlohmann::json out = RunScenario(s);
  ASSERT_EQ(out["errors"].size(), 2u) << out["errors"];
  EXPECT_EQ(out["errors"][0], "actions[5] (prop): prop SuperAim cannot be used now");
  EXPECT_EQ(out["errors"][1], "actions[6] (prop): no prop named Teleport on the screen");
  const auto& aiming = out["snapshots"][0];
  ASSERT_TRUE(aiming["aim"].is_object()) << aiming["aim"];
  EXPECT_GT(aiming["aim"]["dots"].size(), 20u);  // the long super-aim line
  EXPECT_EQ(aiming["prefs"]["PLAYER_PROPS_DATASuperAim"], 1);  // one use, one stock
}

// The game wraps level numbers (0 and below play the last level, past the
// last play the first); the runner hands it any int unchanged.
TEST(Runner, StartLevelPassesAnyIntToTheGameWhichWrapsIt) {
  const struct {
    int level, plays;
  } cases[] = {{0, 1240}, {-7, 1240}, {5000, 1}, {INT_MIN, 1240}, {INT_MAX, 1}, {1240, 1240}, {1241, 1}, {17, 17}};
  nlohmann::json actions = nlohmann::json::array();
  for (const auto& c : cases) {
    actions.push_back({{"do", "startLevel"}, {"level", c.level}});
    actions.push_back(kSettle);
    actions.push_back(Dump());
  }
  nlohmann::json out = RunScenario({{"seed", 3}, {"actions", actions}});
  EXPECT_TRUE(out["errors"].empty()) << out["errors"];
  ASSERT_EQ(out["snapshots"].size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(out["snapshots"][i]["level"], cases[i].plays) << "startLevel " << cases[i].level;
    EXPECT_EQ(out["snapshots"][i]["mode"], "Normal");
    EXPECT_TRUE(Has(out["snapshots"][i]["windows"], "MapPreviewWindow")) << "startLevel " << cases[i].level;
  }
}

int Count(const nlohmann::json& lines, const std::string& part) {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const nlohmann::json& l) {
    return l.get<std::string>().find(part) != std::string::npos;
  }));
}

// A second drag moves the finger that is down, as a finger does: no new
// press. Moved past the aim limit (85 degrees and flatter) it leaves the
// line and the aim point of the last accepted move, and the release fires
// along that aim.
TEST(Runner, ADragWhileHeldMovesTheHeldPointerAndAMovePastTheLimitKeepsTheAim) {
  nlohmann::json held = OneBlockLevel();
  held["actions"] = Then(PlayLevelOne(), {Drag(30),
                                          Dump(),
                                          Drag(87),
                                          Dump(),
                                          Release(),
                                          {{"do", "frames"}, {"n", 2}},
                                          Dump(),
                                          Seconds(10),
                                          Dump()});
  nlohmann::json out = RunClean(held);
  ASSERT_EQ(out["snapshots"].size(), 4u);
  const auto& at30 = out["snapshots"][0];
  const auto& at87 = out["snapshots"][1];
  EXPECT_EQ(Count(at30["log"], "OnMouseDown"), 1);
  EXPECT_EQ(Count(at87["log"], "OnMouseDown"), 0) << at87["log"];
  ASSERT_TRUE(at30["aim"].is_object());
  EXPECT_EQ(at87["aim"], at30["aim"]);  // the 30-degree line stays
  EXPECT_GT(out["snapshots"][2]["balls"]["flying"], 0);  // released below 90 degrees: it fires

  // The same turn shot straight along 30 degrees ends on the same board.
  nlohmann::json straight = OneBlockLevel();
  straight["actions"] = Then(PlayLevelOne(), {Shoot(30), Dump()});
  nlohmann::json ref = RunScenario(straight);
  EXPECT_TRUE(ref["errors"].empty()) << ref["errors"];
  const auto& a = out["snapshots"][3];
  const auto& b = ref["snapshots"][0];
  EXPECT_EQ(a["balls"]["flying"], 0);  // the turn is over
  for (const char* key : {"round", "allLife", "board", "isGameWin"}) EXPECT_EQ(a[key], b[key]) << key;
  EXPECT_EQ(a["balls"]["launch"], b["balls"]["launch"]);
  EXPECT_EQ(a["score"]["level"], b["score"]["level"]);
}

}  // namespace

// ---- Ads through the desktop ad network ------------------------------------

namespace {

// One ad source on our desktop network, its fill and timings as given.
nlohmann::json AdSource(const std::string& network) {
  return {{"adID", "max"},          {"enableReward", true},         {"enableInterstitial", true},
          {"enableNative", true},   {"rewardID", "house-reward"},   {"interstitialID", "house-inter"},
          {"nativeID", "house-native"}, {"extraInfo", network}};
}

nlohmann::json WithAds(nlohmann::json s, const std::string& network) {
  s["config"]["adConfigs"] = nlohmann::json::array({AdSource(network)});
  return s;
}

}  // namespace

TEST(RunnerAds, ThePassLevelInterstitialShowsWhenTheConfiguredNumberOfLevelsClosed) {
  nlohmann::json s = WithAds(OneBlockLevel(), "loadSeconds=0.5;interstitialSeconds=3");
  s["config"]["levelCpInterval"] = 2;
  nlohmann::json winAndRetry = {Shoot(0),
                                Seconds(3),
                                Click("GameWinWindow", "retryBtn"),
                                kSettle,
                                Click("MapPreviewWindow", "playBtn"),
                                kSettle};
  s["actions"] = Then(Then(PlayLevelOne(), winAndRetry), nlohmann::json::array({Dump()}));
  s["actions"] = Then(Then(s["actions"], winAndRetry), {Dump(),
                                                        Seconds(3.5),
                                                        Click("HouseAdWindow", "closeBtn"),
                                                        kSettle,
                                                        Dump()});
  nlohmann::json out = RunClean(s);
  ASSERT_EQ(out["snapshots"].size(), 3u);
  const auto& first = out["snapshots"][0];
  EXPECT_EQ(first["prefs"]["levelCpCount"], 1);
  // The win window's native ad; no interstitial after one closed level.
  const auto nativeOnWin = nlohmann::json::parse(R"([{"kind": "native", "position": "GameWin",
                                                     "served": true, "result": "shown"}])");
  EXPECT_EQ(first["ads"], nativeOnWin);
  EXPECT_FALSE(Has(first["windows"], "HouseAdWindow"));
  const auto& second = out["snapshots"][1];
  EXPECT_EQ(second["prefs"]["levelCpCount"], 0);
  EXPECT_TRUE(Has(second["windows"], "HouseAdWindow")) << second["windows"];
  EXPECT_EQ(second["ads"], nativeOnWin);  // the interstitial is still showing
  const auto& closed = out["snapshots"][2];
  EXPECT_FALSE(Has(closed["windows"], "HouseAdWindow")) << closed["windows"];
  EXPECT_EQ(closed["ads"], nlohmann::json::parse(R"([{"kind": "interstitial", "position": "PassLevelCP",
                                                      "served": true, "result": "dismissed"}])"));
}

TEST(RunnerAds, ASecondChanceByVideoContinuesOnlyOnceTheCountdownHasRunOut) {
  nlohmann::json s = WithAds(WallLevel(), "loadSeconds=0.5;rewardSeconds=6");
  s["actions"] = Then(LoseLevelOne(), {Click("LoseChanceWindow", "freeRebornBtn"),
                                       Seconds(4),
                                       Dump(),
                                       Seconds(2.5),
                                       Dump(),
                                       Click("HouseAdWindow", "closeBtn"),
                                       kSettle,
                                       Dump(),
                                       Shoot(10)});
  nlohmann::json out = RunClean(s);
  ASSERT_EQ(out["snapshots"].size(), 3u);
  const auto& watching = out["snapshots"][0];
  EXPECT_EQ(watching["isGameStart"], false);
  EXPECT_TRUE(Has(watching["windows"], "HouseAdWindow")) << watching["windows"];
  EXPECT_TRUE(Has(watching["windows"], "LoseChanceWindow")) << watching["windows"];
  const auto& earned = out["snapshots"][1];
  EXPECT_EQ(earned["isGameStart"], true);
  EXPECT_FALSE(Has(earned["windows"], "LoseChanceWindow")) << earned["windows"];
  EXPECT_EQ(earned["ads"], nlohmann::json::parse(R"([{"kind": "reward", "position": "freeBorn",
                                                      "served": true, "result": "rewarded"}])"));
  const auto& back = out["snapshots"][2];
  EXPECT_FALSE(Has(back["windows"], "HouseAdWindow")) << back["windows"];
  EXPECT_TRUE(back["ads"].empty()) << back["ads"];  // one entry per show
  EXPECT_EQ(out["final"]["round"], back["round"].get<int>() + 1);  // play went on
}

TEST(RunnerAds, ADismissedVideoContinuesNothing) {
  nlohmann::json s = WithAds(WallLevel(), "loadSeconds=0.5;rewardSeconds=6");
  s["actions"] = Then(LoseLevelOne(), {Click("LoseChanceWindow", "freeRebornBtn"),
                                       Seconds(3),
                                       Click("HouseAdWindow", "closeBtn"),
                                       kSettle,
                                       Dump(),
                                       Seconds(11)});
  nlohmann::json out = RunClean(s);
  const auto& dismissed = out["snapshots"][0];
  EXPECT_EQ(dismissed["isGameStart"], false);
  // The offer stands, its countdown held while the ad covered the game.
  EXPECT_TRUE(Has(dismissed["windows"], "LoseChanceWindow")) << dismissed["windows"];
  EXPECT_EQ(dismissed["ads"], nlohmann::json::parse(R"([{"kind": "reward", "position": "freeBorn",
                                                         "served": true, "result": "dismissed"}])"));
  EXPECT_EQ(out["final"]["isGameStart"], false);
  EXPECT_TRUE(Has(out["final"]["windows"], "GameLoseWindow")) << out["final"]["windows"];
}

// The video's check said yes, then the ad failed to play: the player is
// told at once, the offer stands with its countdown running, and when the
// countdown runs out the game is over as usual.
TEST(RunnerAds, AVideoThatFailsToPlayLeavesTheOfferStandingAndTellsThePlayer) {
  nlohmann::json s = WithAds(WallLevel(), "loadSeconds=0.5;rewardSeconds=6;displayFail=1");
  s["actions"] = Then(LoseLevelOne(), {Click("LoseChanceWindow", "freeRebornBtn"),
                                       kSettle,
                                       Dump(),
                                       Seconds(11)});
  nlohmann::json out = RunClean(s);
  const auto& failed = out["snapshots"][0];
  EXPECT_EQ(failed["ads"], nlohmann::json::parse(R"([{"kind": "reward", "position": "freeBorn",
                                                      "served": false, "result": "failed"}])"));
  EXPECT_FALSE(Has(failed["windows"], "HouseAdWindow")) << failed["windows"];
  EXPECT_TRUE(Has(failed["windows"], "LoseChanceWindow")) << failed["windows"];
  EXPECT_EQ(failed["tips"].size(), 1u) << failed["tips"];  // the no-video message
  EXPECT_EQ(failed["isGameStart"], false);
  EXPECT_EQ(out["final"]["isGameStart"], false);
  EXPECT_TRUE(Has(out["final"]["windows"], "GameLoseWindow")) << out["final"]["windows"];
}

TEST(RunnerAds, WithoutFillEveryCallerHearsNoAdIsAvailableAndPlayGoesOn) {
  nlohmann::json s = WithAds(WallLevel(), "fill=0;loadSeconds=0.5");
  s["config"]["levelCpInterval"] = 1;
  s["actions"] = Then(LoseLevelOne(), {Seconds(2),
                                       Click("LoseChanceWindow", "freeRebornBtn"),
                                       kSettle,
                                       Dump(),
                                       Seconds(11),
                                       Click("GameLoseWindow", "restartLevelBtn"),
                                       kSettle,
                                       Dump()});
  nlohmann::json out = RunClean(s);
  const auto& refused = out["snapshots"][0];
  EXPECT_FALSE(Has(refused["windows"], "HouseAdWindow")) << refused["windows"];
  EXPECT_TRUE(Has(refused["windows"], "LoseChanceWindow")) << refused["windows"];
  EXPECT_EQ(refused["tips"].size(), 1u) << refused["tips"];  // the no-video message
  const auto& restarted = out["snapshots"][1];
  // The lose window's native ad found no fill; its interstitial was not available.
  EXPECT_EQ(restarted["ads"], nlohmann::json::parse(R"([{"kind": "native", "position": "GameLose",
                                                         "served": false, "result": "failed"}])"));
  EXPECT_FALSE(Has(restarted["windows"], "HouseAdWindow")) << restarted["windows"];
  EXPECT_TRUE(Has(restarted["windows"], "MapPreviewWindow")) << restarted["windows"];
  EXPECT_EQ(restarted["prefs"]["levelCpCount"], 1);  // tried, kept for the next close
}

// From the configured level on, a win offers the rating prompt over the win
// window; its store link goes to the browser path (the runner never starts a
// browser, the log says what would open).
TEST(Runner, AWinFromTheConfiguredLevelOffersTheRatingPrompt) {
  nlohmann::json s = OneBlockLevel();
  s["config"]["showCommentLevel"] = 1;
  s["actions"] = Then(PlayLevelOne(), {Shoot(0),
                                       Seconds(3),
                                       Dump(),
                                       Click("CommentPromptWindow", "rateBtn"),
                                       kSettle});
  nlohmann::json out = RunClean(s);
  ASSERT_EQ(out["snapshots"].size(), 1u);
  const auto& won = out["snapshots"][0];
  ASSERT_TRUE(won["windows"].is_array());
  ASSERT_GE(won["windows"].size(), 2u);
  EXPECT_EQ(won["windows"].back(), "CommentPromptWindow") << won["windows"];
  EXPECT_TRUE(Has(won["windows"], "GameWinWindow")) << won["windows"];
  EXPECT_EQ(won["prefs"]["isShowComment"], 1);

  const auto& after = out["final"];
  EXPECT_FALSE(Has(after["windows"], "CommentPromptWindow")) << after["windows"];
  EXPECT_TRUE(Has(after["windows"], "GameWinWindow")) << after["windows"];
  bool opened = false;
  for (auto& line : after["log"])
    if (line.dump().find("openWebView: https://play.google.com/store/apps/details?id=com.brickvolley.desktop") !=
        std::string::npos)
      opened = true;
  EXPECT_TRUE(opened) << after["log"];
}
