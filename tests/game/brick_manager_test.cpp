/*
 * Drives BrickManager through its start-up, level starts, pausing, adverts and event tracking,
 * with the surrounding game replaced by hooks. Window and music calls land in one ordered list, so
 * the tests can check the sequence as well as the presence of calls. Creating the manager already
 * runs its start-up, so hooks, maxLevel and configuration have to be in place before Create. The
 * hooks and the tracked events are static and outlive a manager, so the fixture clears them around
 * each test.
 */
#include <gtest/gtest.h>

#include "config/config_manager.h"
#include "config/game_config.h"
#include "game/brick_manager.h"
#include "game/level_manager.h"
#include "game/turn_state.h"
#include "platform/application.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "tests/game/board_fixture.h"

namespace {

using Calls = std::vector<std::string>;

// Keeps the state that the hooks report, such as the highest level and whether an advert is ready,
// next to the list of recorded calls.
class BrickManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    board_test::ResetGameState();
    TurnState::Instance().Reset();
    BrickManager::trackedEvents().clear();
    auto& h = BrickManager::hooks();
    // Hooks left by an earlier test are wiped first; those not set below, such as localize, stay
    // empty until a test sets them.
    h = {};
    // Loading a configuration does nothing here; tests that need certain values put them in with
    // InstallConfig.
    h.startConfigLoad = [] {};
    h.openWindow = [this](const std::string& w) { calls.push_back("open:" + w); };
    h.closeWindow = [this](const std::string& w) { calls.push_back("close:" + w); };
    h.setUIResourcePrefix = [this](const std::string& p) { calls.push_back("prefix:" + p); };
    h.playerMaxLevel = [this] { return maxLevel; };
    h.levelStart = [this] { calls.push_back("levelStart"); };
    h.playRandomBGMusic = [this] { calls.push_back("music"); };
    h.canShowInterstitialAd = [this] { return adReady; };
    h.showInterstitialWithKey = [this](const std::string& k) { calls.push_back("interstitial:" + k); };
  }
  void TearDown() override {
    // The lambdas capture this fixture, so they are removed before it goes away.
    BrickManager::hooks() = {};
    // Resource overrides are global; without this, the broken map of one test would reach the
    // next.
    engine::Resources::ClearOverrides();
    TurnState::Instance().Reset();
    board_test::ResetGameState();
  }
  // Start-up happens inside this call: tests check the recorded windows right after it, without
  // running a frame.
  BrickManager* Create() { return engine::GameObject::Create("BrickManager")->AddComponent<BrickManager>(); }
  void Frames(int n) { engine::Engine::Instance().Run(n, 1.0 / 60); }
  void InstallConfig(const std::function<void(BrickConfig&)>& edit) {
    // Each call starts from a default BrickConfig, so edits from an earlier InstallConfig do not
    // add up.
    BrickConfig c;
    edit(c);
    ConfigManager<BrickConfig>::Instance().SetLoadedConfig(c);
  }

  Calls calls;
  int maxLevel = 1;
  bool adReady = true;
};

TEST_F(BrickManagerTest, AFirstRunStartsLevelOneAndWaitsForThePlayFieldBeforeThePreview) {
  BrickManager* director = Create();
  EXPECT_EQ(BrickManager::Instance(), director);
  EXPECT_EQ(engine::Application::targetFrameRate(), 60);
  EXPECT_FALSE(engine::Application::screenMaySleep());
  // A highest level of 1 leads straight into play: the level starts before its window opens, and
  // the selection window is not shown.
  EXPECT_EQ(calls, (Calls{"prefix:UI/", "levelStart", "open:MainGameWindow", "music"}));
  EXPECT_EQ(director->gameMode(), GameMode::Normal);
  EXPECT_EQ(LevelManager::Instance().currLevel(), 1);

  // Five frames pass with mapInitOver still false, and the list stays at its four start-up calls.
  // Setting the flag lets the next frame open the preview.
  Frames(5);  // the main game window has not measured the play field yet
  EXPECT_EQ(calls.size(), 4u);
  director->mapInitOver = true;
  Frames(1);
  EXPECT_EQ(calls.back(), "open:MapPreviewWindow");
  EXPECT_FALSE(director->isGameStart());  // shooting waits for the preview's play button
  EXPECT_GT(LevelManager::Instance().levelData().GetBlockCount(), 0);
}

// With a highest level of 9, start-up closes the main game window and opens the selection, and no
// level is started.
TEST_F(BrickManagerTest, AReturningPlayerSeesTheLevelSelection) {
  maxLevel = 9;
  Create();
  EXPECT_EQ(calls, (Calls{"prefix:UI/", "close:MainGameWindow", "open:ChoseLevelWindow", "music"}));
}

TEST_F(BrickManagerTest, ModesDecideWhetherShootingIsAllowedAtOnce) {
  maxLevel = 3;
  BrickManager* director = Create();
  // Set up front so that StartGame is not held back waiting for the play field; one frame is then
  // enough.
  director->mapInitOver = true;
  director->gameMode(GameMode::Infinite);
  director->StartGame();
  // Unlike a normal level, which waits in the preview, Infinite and Hundred allow shooting after
  // this single frame.
  Frames(1);
  EXPECT_TRUE(director->isGameStart());
  director->gameMode(GameMode::Hundred);
  director->StartGame();
  Frames(1);
  EXPECT_TRUE(director->isGameStart());
  EXPECT_EQ(LevelManager::Instance().levelData().GetBlockCount() > 0, true);

  // Called while the mode is still Hundred, so the checks below also show that StartLevel switches
  // back to Normal.
  director->StartLevel(0);  // wraps to the last level
  EXPECT_EQ(LevelManager::Instance().currLevel(), 1240);
  EXPECT_EQ(director->gameMode(), GameMode::Normal);
  EXPECT_EQ(LevelManager::Instance().LevelRedPacket(), 0);
}

TEST_F(BrickManagerTest, ALevelThatDoesNotLoadReturnsToTheSelection) {
  maxLevel = 3;
  BrickManager* director = Create();
  director->mapInitOver = true;
  // The override replaces the text of level 5 with something that cannot be parsed, which makes
  // the load fail.
  engine::Resources::Override("map/mapdata5", "not a map");
  // Drops the start-up calls so that the comparison below holds just those of the failed level.
  calls.clear();
  engine::LogCapture log;
  director->StartLevel(5);
  Frames(1);
  EXPECT_TRUE(log.ContainsSubstring("Level 5 not loaded"));
  EXPECT_TRUE(log.ContainsSubstring("Level 5 could not be played"));
  // The main window opens before the failure is handled, so it has to be closed again before the
  // selection appears.
  EXPECT_EQ(calls, (Calls{"levelStart", "open:MainGameWindow", "close:MainGameWindow", "open:ChoseLevelWindow"}));
  EXPECT_FALSE(director->isGameStart());
}

// Two flags work together: isPause is the shared pause state, and isPauseBy888Window remembers
// whether this window caused it. Closing lifts the pause just when the second flag is set, so a
// pause that was there before stays.
TEST_F(BrickManagerTest, The888WindowOnlyUnfreezesWhatItFroze) {
  maxLevel = 3;
  BrickManager* director = Create();
  TurnState::Instance().isPause = true;  // the pause window froze the volley first
  director->On888WindowOpen();
  EXPECT_FALSE(director->isPauseBy888Window);
  director->On888WindowClose();
  EXPECT_TRUE(director->isPause());

  TurnState::Instance().isPause = false;
  director->On888WindowOpen();
  EXPECT_TRUE(director->isPauseBy888Window);
  director->On888WindowClose();
  EXPECT_FALSE(director->isPauseBy888Window);
}

// Closes 1 and 2 count up, and close 3 is due but finds no advert, so the count is kept and close
// 4 shows one. The count restarts there, which makes close 7 the next.
TEST_F(BrickManagerTest, PassLevelInterstitialEveryThirdClosedWindowAndRetriedWhenNoAd) {
  maxLevel = 3;
  InstallConfig([](BrickConfig& c) { c.levelCpInterval = 3; });
  BrickManager* director = Create();
  calls.clear();
  std::vector<int> shownAt;
  for (int closed = 1; closed <= 9; ++closed) {
    adReady = closed != 3;  // no ad at the third: tried again at the fourth
    size_t before = calls.size();
    director->CheckLevelCp();
    // A longer call list is the sign that an interstitial was requested during this close.
    if (calls.size() > before) shownAt.push_back(closed);
  }
  EXPECT_EQ(shownAt, (std::vector<int>{4, 7}));
  EXPECT_EQ(calls.front(), "interstitial:PassLevelCP");
  // Closes 8 and 9 came after the last advert, so the stored count is 2.
  EXPECT_EQ(engine::PlayerPrefs::GetInt("levelCpCount"), 2);
}

TEST_F(BrickManagerTest, TrackEventAddsThePlayerAndLetsCallersOverride) {
  maxLevel = 12;
  engine::PlayerPrefs::SetString("PlayerId", "77");
  // PlayerID is also a parameter that TrackEvent fills in itself, from the stored "77"; the
  // caller's value has to win.
  BrickManager::Params p{{"level_number", "3"}, {"PlayerID", "override"}};
  BrickManager::TrackEvent("e1", &p);
  BrickManager::TrackEvent("e2");
  auto& sent = BrickManager::trackedEvents();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].parameters, (BrickManager::Params{{"PlayerMaxLevel", "12"}, {"PlayerID", "override"}, {"level_number", "3"}}));
  // Without caller parameters the two standard ones remain, and the override from the first event
  // has not stuck.
  EXPECT_EQ(sent[1].parameters, (BrickManager::Params{{"PlayerMaxLevel", "12"}, {"PlayerID", "77"}}));
}

// One combination of switches, with the number of events expected from three identical calls.
struct MlpCase {
  bool openMLP;
  bool abroad;
  bool isNew;
  int expectedSends;  // of three calls
};

TEST_F(BrickManagerTest, MilestonesFollowTheSwitchesAndTheOncePerInstallFlag) {
  // A new-player milestone is sent once, an ordinary one on all three calls. Closing the switch
  // stops it, and so does isAbroad, even when OpenMLP is on.
  const MlpCase cases[] = {{true, false, true, 1}, {true, false, false, 3}, {false, false, false, 0},
                           {true, true, false, 0}};
  for (const MlpCase& c : cases) {
    // A new store per case, because the sent flag of the first case would otherwise silence a
    // later one using the same key.
    engine::PlayerPrefs::UseMemoryStore();
    BrickManager::trackedEvents().clear();
    InstallConfig([&](BrickConfig& cfg) {
      cfg.OpenMLP = c.openMLP;
      cfg.redPacketConfig.isAbroad = c.abroad;
    });
    for (int i = 0; i < 3; ++i) BrickManager::trackMLP(MLPKEY::mlp_red_cash_dialog_open, c.isNew);
    EXPECT_EQ(static_cast<int>(BrickManager::trackedEvents().size()), c.expectedSends)
        << "OpenMLP " << c.openMLP << " abroad " << c.abroad << " new " << c.isNew;
    if (c.expectedSends) EXPECT_EQ(BrickManager::trackedEvents()[0].name, "mlp_red_cash_dialog_open");
    // The flag is written just for new-player milestones that were sent; the ordinary case sends
    // three times and leaves it at 0.
    EXPECT_EQ(engine::PlayerPrefs::GetInt("mlp_red_cash_dialog_open"), c.isNew && c.expectedSends ? 1 : 0);
  }
}

TEST_F(BrickManagerTest, ModeNamesComeFromTheGameTexts) {
  maxLevel = 3;
  BrickManager* director = Create();
  // Known text gets a pattern with a placeholder, and other keys come back in angle brackets,
  // which shows that the name went through localisation.
  BrickManager::hooks().localize = [](const std::string& key) {
    if (key == "第几关") return std::string("Level{0}");
    return "<" + key + ">";
  };
  director->StartLevel(7);
  // The number fills {0} with a space on both sides: "Level{0}" and 7 give "Level 7 ", trailing
  // space included.
  EXPECT_EQ(director->GetCurrGameModeName(), "Level 7 ");
  director->gameMode(GameMode::Infinite);
  EXPECT_EQ(director->GetCurrGameModeName(), "<无尽模式>");
  director->gameMode(GameMode::Hundred);
  EXPECT_EQ(director->GetCurrGameModeName(), "<百球模式>");
}

}  // namespace
