// The end-of-level windows, driven through their templates' buttons and the
// engine's frames: pause, the second-chance offer with its countdown, the
// win window with its stars, milestones and chests, and the game-over window.
#include "screens/end_windows.h"

#include <gtest/gtest.h>

#include <array>

#include <string>
#include <vector>

#include "config/config_manager.h"
#include "config/game_config.h"
#include "game/brick_manager.h"
#include "game/game_setting.h"
#include "platform/engine.h"
#include "platform/templates.h"
#include "platform/tween.h"
#include "reward/brick_ad_manager.h"
#include "screens/player_data_manager.h"
#include "screens_fixture.h"

namespace {

using orvia::uiframework::GameUIManager;
using orvia::uiframework::ResourcesMgr;

// An ad source whose availability and finishing the test decides.
class ManualAds : public IRewardAdSource {
 public:
  // Answers for both kinds of ad, rewarded video and interstitial.
  bool available = true;
  std::vector<std::string> positions;
  // The close callback of the video now showing. The test calls it to end the video; a second show
  // would overwrite it.
  std::function<void()> pending;
  bool CanShowRewardVideo() override { return available; }
  // The video does not finish here: the first callback is stored and the second is dropped.
  void ShowRewardVideo(const std::string& position, std::function<void()> onClose, std::function<void()>) override {
    positions.push_back(position);
    pending = std::move(onClose);
  }
  bool CanShowInterstitial() override { return available; }
  void ShowInterstitial(const std::string&, std::function<void()>, std::function<void()>) override {}
};

// Counts the requests for the rating prompt instead of showing one.
class CommentPrompt : public ICommentPromptBridge {
 public:
  int shown = 0;
  void showCommentPrompt() override { ++shown; }
};

// Runs the end-of-level windows with the game behind them replaced by recorders. What a window
// asks of the game is appended to `calls` in order, sounds and tips go to their own lists, and
// what it reads (mode, level, score, stars) comes from the fields below. A test sets those fields
// before it opens a window, because much is read at opening, then clicks or advances frames and
// compares the records.
class EndWindowsTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    engine::Engine::Instance().Reset();
    engine::Templates::ClearCache();
    GameSetting::ResetForTests();
    ResourcesMgr::GetInstance()->SetLoadExtraPath("UI/");
    RegisterEndFlowWindows();
    // Starts from the default values; tests that need showCommentLevel or OpenMLP load their own
    // configuration.
    ConfigManager<BrickConfig>::Instance().SetLoadedConfig(BrickConfig{});
    BrickADManager::Instance().SetAdSource(nullptr);
    // The count lives in a singleton, and one test expects it to be exactly 1 after a single
    // refusal.
    BrickADManager::Instance().noAdTipsCount = 0;
    GameSetting::SetTipsSink([this](const std::string& t) { tips.push_back(t); });

    // Every outside operation records itself.
    EndFlowGame& g = EndFlowGame::Get();
    // Replaces the whole shared object, so no hook from earlier setup or from another test stays
    // behind. `g` is a reference, so the hooks set below go into the shared object too.
    g = EndFlowGame{};
    // Builds a hook that appends a fixed name. The name is captured by value because the hook runs
    // long after this call has returned.
    auto rec = [this](std::string what) { return [this, what] { calls.push_back(what); }; };
    g.endGame = rec("endGame");
    g.startGame = rec("startGame");
    g.openChoseLevel = rec("openChoseLevel");
    g.checkLevelCp = rec("checkLevelCp");
    g.levelBack = rec("levelBack");
    g.reRound = rec("reRound");
    g.hideNative = rec("hideNative");
    g.startLevel = [this](int l) { calls.push_back("startLevel " + std::to_string(l)); };
    g.setGameStart = [this](bool on) { calls.push_back(std::string("setGameStart ") + (on ? "1" : "0")); };
    g.pauseAllBall = [this](bool on) { calls.push_back(std::string("pause ") + (on ? "1" : "0")); };
    g.subOneRowAllLife = [this](int r) { calls.push_back("subRow " + std::to_string(r)); };
    g.addOneNullRow = [this](int r) { calls.push_back("nullRow " + std::to_string(r)); };
    g.drawMap = [this](bool f) { calls.push_back(std::string("drawMap ") + (f ? "1" : "0")); };
    g.checkGameOver = [this](bool f) { calls.push_back(std::string("checkGameOver ") + (f ? "1" : "0")); };
    g.showNative = [this](engine::RectTransform* area, const std::string& key, engine::Canvas*) {
      // A missing area adds a suffix, so an expected plain "showNative GameWin" also proves that
      // an area was passed.
      calls.push_back("showNative " + key + (area ? "" : " (no area)"));
    };
    g.playSound = [this](const std::string& s) { sounds.push_back(s); };
    // Clicks are counted apart, so they do not turn up in `sounds`.
    g.clickSound = [this] { ++clicks; };
    g.currGameModeName = [] { return std::string("Level 7"); };
    g.gameMode = [this] { return mode; };
    g.currLevel = [this] { return level; };
    g.levelScore = [this] { return score; };
    g.levelStarCount = [this] { return stars; };
    g.currShootRound = [this] { return round; };
    g.boardCleared = [this] { return cleared; };
    g.commentPrompt = prompt;
    StarReward::starsGained = [this] { return starsAdded; };
    LevelProgressPlane::source().playerMaxLevel = [this] { return maxLevel; };
    LevelProgressPlane::source().newBreakLevel = [this] { return newBreak; };
    // Returns the key with both placeholders in it, which lets the tests read the key and the two
    // numbers from one label, such as "星星进度 3/5" (star progress).
    endFlowWidgetText = [](const std::string& key) { return key + " {0}/{1}"; };
  }
  void TearDown() override {
    endFlowWidgetText = nullptr;
    // Closing a window calls hooks such as hideNative, so the windows close while the recorders
    // are still in place. The hooks capture this fixture and are dropped further down.
    GameUIManager::GetInstance()->CloseAllUI();
    engine::Engine::Instance().Reset();
    EndFlowGame::Get() = EndFlowGame{};
    StarReward::starsGained = nullptr;
    LevelProgressPlane::source() = {};
    BrickADManager::Instance().SetAdSource(nullptr);
    GameSetting::ResetForTests();
    ScreensTest::TearDown();
  }

  // Advances the engine by the given time in steps of a sixtieth of a second.
  void Frames(double seconds) { engine::Engine::Instance().Advance(seconds, 1.0 / 60.0); }
  template <class W>
  static bool IsOpen() {
    return GameUIManager::GetInstance()->GetUI<W>() != nullptr;
  }
  static PlayerDataManager& Player() { return PlayerDataManager::Instance(); }
  // Sets the balance by adding the difference, which may be negative: going from 250 to 100 adds
  // -150.
  static void SetDiamonds(int n) { Player().AddDiamond(n - Player().PlayerDiamond(), false); }
  // Hands over the record and empties it, so the next check sees just the calls made after this
  // one.
  std::vector<std::string> TakeCalls() { return std::exchange(calls, {}); }

  std::vector<std::string> calls, sounds, tips;
  int clicks = 0;
  GameMode mode = GameMode::Normal;
  // With maxLevel 8 and newBreak false the chest bar stands at 1/6 and no chest pays, so tests
  // about other things see no extra diamonds.
  int level = 7, score = 1234, stars = 0, round = 0, starsAdded = 0, maxLevel = 8;
  bool newBreak = false, cleared = false;
  std::shared_ptr<CommentPrompt> prompt = std::make_shared<CommentPrompt>();
};

// ---------------------------------------------------------------- pause

TEST_F(EndWindowsTest, PauseFreezesTheBallsAndEveryWayOutResumesThem) {
  struct Case {
    const char* name;
    // A pointer to a member of the controls, so one loop can press a different button of a fresh
    // window in each round.
    engine::Button* PauseCtrl::*button;
    std::vector<std::string> after;
  };
  // The balls are released first on each way out; restart and main then end the game before going
  // on. A changed order fails the test, since the lists are compared in sequence.
  const std::vector<Case> cases = {
      {"goon", &PauseCtrl::goonBtn, {"pause 0"}},
      {"close", &PauseCtrl::closeBtn, {"pause 0"}},
      {"restart", &PauseCtrl::restartBtn, {"pause 0", "endGame", "startGame"}},
      {"main", &PauseCtrl::mainBtn, {"pause 0", "endGame", "openChoseLevel"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clicks = 0;
    auto w = GameUIManager::GetInstance()->OpenUI<PauseWindow>();
    auto* ctrl = w->Ctrl<PauseCtrl>();
    ASSERT_NE(ctrl, nullptr);
    ASSERT_NE(ctrl->*c.button, nullptr);
    // Also empties the record, so the check after the click sees nothing from the opening.
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"pause 1"});
    EXPECT_FALSE(ctrl->SoundSlider->activeSelf());
    (ctrl->*c.button)->Click();
    EXPECT_EQ(TakeCalls(), c.after);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(IsOpen<PauseWindow>());
    // Lets the closed window finish before the next round opens another.
    Frames(0.5);
  }
}

TEST_F(EndWindowsTest, PauseSwitchesFlipMusicAndSoundAndTheirLabels) {
  EndFlowGame::Get().localize = [](const std::string& key) {
    // Maps the keys for music, sound, on and off. Any other key gives "?", which would show up in
    // the labels compared below.
    return key == "音乐" ? "Music" : key == "音效" ? "Sound" : key == "开" ? "On" : key == "关" ? "Off" : "?";
  };
  auto w = GameUIManager::GetInstance()->OpenUI<PauseWindow>();
  auto* ctrl = w->Ctrl<PauseCtrl>();
  ASSERT_NE(ctrl, nullptr);
  int musicEvents = 0, soundEvents = 0;
  auto t1 = GameSetting::MusicChangeFEvent().Subscribe([&] { ++musicEvents; });
  auto t2 = GameSetting::SoundChangeFEvent().Subscribe([&] { ++soundEvents; });
  // The colon between the words is the full-width one, not the ASCII character.
  EXPECT_EQ(ctrl->musicSwitchText->text(), "Music：On");
  EXPECT_EQ(ctrl->SoundSwitchText->text(), "Sound：On");

  ctrl->musicSwitchBtn->Click();
  EXPECT_TRUE(GameSetting::IsMusicMute());
  EXPECT_FALSE(GameSetting::IsSoundMute());
  EXPECT_EQ(ctrl->musicSwitchText->text(), "Music：Off");
  ctrl->soundSwitchBtn->Click();
  EXPECT_TRUE(GameSetting::IsSoundMute());
  EXPECT_EQ(ctrl->SoundSwitchText->text(), "Sound：Off");
  ctrl->musicSwitchBtn->Click();
  EXPECT_FALSE(GameSetting::IsMusicMute());
  EXPECT_EQ(ctrl->musicSwitchText->text(), "Music：On");
  // The subscriptions capture local counters by reference, so they are released before those go
  // out of scope.
  t1->Release();
  t2->Release();
  // Music was flipped twice and sound once, each flip raising its own event once.
  EXPECT_EQ(musicEvents, 2);
  EXPECT_EQ(soundEvents, 1);
  EXPECT_EQ(clicks, 3);
  // The window stays open and the balls stay frozen.
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"pause 1"});
}

// ---------------------------------------------------------------- second chance

TEST_F(EndWindowsTest, CountdownShowsTenFirstAndOpensTheLoseWindowJustAfterTenSeconds) {
  auto w = GameUIManager::GetInstance()->OpenUI<LoseChanceWindow>();
  auto* ctrl = w->Ctrl<LoseChanceCtrl>();
  ASSERT_NE(ctrl, nullptr);
  // The price in diamonds of the paid chance: the tests below are refused with 150 and go from 250
  // to 50.
  EXPECT_EQ(ctrl->threeRowPiece->text(), "200");
  // Steps of 1/8 s add up exactly.
  auto step = [](int n) {
    for (int i = 0; i < n; ++i) engine::Engine::Instance().Step(0.125);
  };
  // The ring drains with the time left: a full ring at the start, empty at 0.
  ASSERT_NE(ctrl->timerFillImg, nullptr);
  EXPECT_EQ(ctrl->timerFillImg->type, engine::Image::Type::Filled);
  EXPECT_EQ(ctrl->timerFillImg->fillMethod, engine::Image::FillMethod::Radial360);
  step(1);
  // 9.875 s are left, and the label rounds up to 10.
  EXPECT_EQ(ctrl->timerText->text(), "10");
  // 7.5 degrees after an eighth of a second is 60 degrees a second.
  EXPECT_NEAR(ctrl->timerBgImg->transform().localRotation(), 7.5f, 0.01f);
  EXPECT_NEAR(ctrl->timerFillImg->fillAmount(), 9.875f / 10, 1e-4f);
  step(7);
  // 8 steps make 1 s, so 9 s are left and the ring is at 0.9.
  EXPECT_EQ(ctrl->timerText->text(), "9");
  EXPECT_NEAR(ctrl->timerFillImg->fillAmount(), 0.9f, 1e-4f);
  step(36);
  // 44 steps make 5.5 s: 4.5 of 10 s are left.
  EXPECT_NEAR(ctrl->timerFillImg->fillAmount(), 0.45f, 1e-4f);
  step(35);  // 9.875 s in: still counting
  // 79 steps leave 0.125 s, which still rounds up to 1.
  EXPECT_EQ(ctrl->timerText->text(), "1");
  step(1);  // exactly 10 s: the timer is 0, not below
  EXPECT_EQ(ctrl->timerText->text(), "0");
  EXPECT_EQ(ctrl->timerFillImg->fillAmount(), 0.0f);
  // At exactly 0 the offer is still open; the time has to fall below 0 before the player loses.
  EXPECT_FALSE(IsOpen<GameLoseWindow>());
  step(1);
  EXPECT_TRUE(IsOpen<GameLoseWindow>());
  // The test's own pointer keeps the window object alive, so it can be asked after it has closed.
  EXPECT_TRUE(w->isClosed());
  Frames(1.0);
  EXPECT_TRUE(IsOpen<GameLoseWindow>());
  // Running out of time is not a button press, so no click sound is asked for.
  EXPECT_EQ(clicks, 0);
}

TEST_F(EndWindowsTest, CloseButtonGivesUpAtOnceWithoutAClick) {
  auto w = GameUIManager::GetInstance()->OpenUI<LoseChanceWindow>();
  w->Ctrl<LoseChanceCtrl>()->closeBtn->Click();
  EXPECT_FALSE(IsOpen<LoseChanceWindow>());
  EXPECT_TRUE(IsOpen<GameLoseWindow>());
  EXPECT_EQ(clicks, 0);  // the offer's buttons play no click sound
}

TEST_F(EndWindowsTest, PaidChanceWithoutEnoughDiamondsShowsTheTipAndKeepsCounting) {
  // Short of the price of 200.
  SetDiamonds(150);
  auto w = GameUIManager::GetInstance()->OpenUI<LoseChanceWindow>();
  auto* ctrl = w->Ctrl<LoseChanceCtrl>();
  engine::Engine::Instance().Step(0.5);
  ctrl->threeRowBtn->Click();
  EXPECT_EQ(tips.size(), 1u);
  EXPECT_EQ(Player().PlayerDiamond(), 150);
  EXPECT_TRUE(TakeCalls().empty());
  EXPECT_FALSE(w->isClosed());
  // With the half second before the tap this makes 10.5 s in all, past the limit, so the refused
  // purchase did not stop the countdown.
  Frames(10.0);
  EXPECT_TRUE(IsOpen<GameLoseWindow>());
}

TEST_F(EndWindowsTest, PaidChanceClearsThreeRowsAndResumes) {
  SetDiamonds(250);
  auto w = GameUIManager::GetInstance()->OpenUI<LoseChanceWindow>();
  w->Ctrl<LoseChanceCtrl>()->threeRowBtn->Click();
  EXPECT_EQ(Player().PlayerDiamond(), 50);
  // The level goes back first, then the rows -1, -2 and -3 are worked off, and the game is running
  // again before the game-over check.
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"levelBack", "subRow -1", "subRow -2", "subRow -3",
                                                   "setGameStart 1", "checkGameOver 1"}));
  EXPECT_FALSE(IsOpen<LoseChanceWindow>());
  // A second tap on the closing panel buys nothing more.
  w->Ctrl<LoseChanceCtrl>()->threeRowBtn->Click();
  EXPECT_EQ(Player().PlayerDiamond(), 50);
  // Longer than the 10 s limit: a countdown left running would have opened the lose window by now.
  Frames(11.0);
  EXPECT_FALSE(IsOpen<GameLoseWindow>());
  EXPECT_EQ(clicks, 0);
}

TEST_F(EndWindowsTest, VideoChanceAddsThreeEmptyRowsAndResumes) {
  // No ad facade: the video is available and finishes at once.
  auto w = GameUIManager::GetInstance()->OpenUI<LoseChanceWindow>();
  w->Ctrl<LoseChanceCtrl>()->freeRebornBtn->Click();
  // Row -1 is given three times, unlike the falling numbers of the paid chance. The map is drawn
  // once after the three rows, and reRound comes last, a call the paid chance does not make.
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"levelBack", "nullRow -1", "nullRow -1", "nullRow -1", "drawMap 1",
                                                   "setGameStart 1", "checkGameOver 1", "reRound"}));
  EXPECT_FALSE(IsOpen<LoseChanceWindow>());
  Frames(11.0);
  EXPECT_FALSE(IsOpen<GameLoseWindow>());
}

TEST_F(EndWindowsTest, VideoChanceWithoutAVideoLeavesTheCountdownToDecide) {
  auto ads = std::make_shared<ManualAds>();
  ads->available = false;
  BrickADManager::Instance().SetAdSource(ads);
  auto w = GameUIManager::GetInstance()->OpenUI<LoseChanceWindow>();
  w->Ctrl<LoseChanceCtrl>()->freeRebornBtn->Click();
  // The refused video gives one tip and leaves the offer open; the game is not touched.
  EXPECT_EQ(tips.size(), 1u);
  EXPECT_TRUE(TakeCalls().empty());
  EXPECT_EQ(BrickADManager::Instance().noAdTipsCount, 1);
  // Just over the 10 s limit, with no time used before the tap.
  Frames(10.1);
  EXPECT_TRUE(IsOpen<GameLoseWindow>());
}

TEST_F(EndWindowsTest, VideoEndingAfterTheCountdownRevivesNothing) {
  auto ads = std::make_shared<ManualAds>();
  BrickADManager::Instance().SetAdSource(ads);
  auto w = GameUIManager::GetInstance()->OpenUI<LoseChanceWindow>();
  // Starts a video that stays unfinished until the test calls `pending`.
  w->Ctrl<LoseChanceCtrl>()->freeRebornBtn->Click();
  EXPECT_EQ(ads->positions, std::vector<std::string>{"freeBorn"});
  // The countdown goes on while the video is showing, so the offer runs out under it.
  Frames(10.2);
  ASSERT_TRUE(IsOpen<GameLoseWindow>());
  // Drops what opening the lose window recorded, leaving just what the late video might add.
  TakeCalls();
  ASSERT_TRUE(ads->pending);
  // The callback still arrives after the offer has closed and must leave the lost game as it is.
  ads->pending();
  EXPECT_TRUE(TakeCalls().empty());
}

// ---------------------------------------------------------------- win

TEST_F(EndWindowsTest, WinShowsTheStarsAFractionOfASecondApart) {
  stars = 2;
  auto w = GameUIManager::GetInstance()->OpenUI<GameWinWindow>();
  auto* ctrl = w->Ctrl<GameWinCtrl>();
  ASSERT_NE(ctrl, nullptr);
  EXPECT_EQ(sounds, std::vector<std::string>{"win"});
  EXPECT_EQ(ctrl->levelText->text(), "Level 7");
  EXPECT_EQ(ctrl->scoreText->text(), "1234");
  EXPECT_EQ(ctrl->childCanvas->sortingLayer, 15);
  // The three stars come first and their three effects after them, so star n sits at position n -
  // 1 and its effect at n + 2.
  auto shown = [ctrl] {
    return std::vector<bool>{ctrl->star1Img->activeSelf(), ctrl->star2Img->activeSelf(), ctrl->star3Img->activeSelf(),
                             ctrl->star1Effect->activeSelf(), ctrl->star2Effect->activeSelf(),
                             ctrl->star3Effect->activeSelf()};
  };
  using V = std::vector<bool>;
  EXPECT_EQ(shown(), V(6, false));
  Frames(0.30);
  EXPECT_EQ(shown(), V(6, false));
  Frames(0.10);  // 0.4 s
  // The first star comes in between 0.3 and 0.4 s, together with its effect.
  EXPECT_EQ(shown(), (V{true, false, false, true, false, false}));
  Frames(0.25);  // 0.65 s
  EXPECT_EQ(shown(), (V{true, false, false, true, false, false}));
  Frames(0.10);  // 0.75 s
  // The second follows between 0.65 and 0.75 s.
  EXPECT_EQ(shown(), (V{true, true, false, true, true, false}));
  Frames(2.0);
  // With two stars earned, the third stays hidden however long the window is open.
  EXPECT_EQ(shown(), (V{true, true, false, true, true, false}));
}

// Three stars shown, glows and all: none of them reaches the level label
// above them.
TEST_F(EndWindowsTest, TheStarsLeaveTheLevelLabelClear) {
  stars = 3;
  auto w = GameUIManager::GetInstance()->OpenUI<GameWinWindow>();
  auto* ctrl = w->Ctrl<GameWinCtrl>();
  ASSERT_NE(ctrl, nullptr);
  Frames(3.0);  // every star in and settled
  // World bounds make objects under different parents comparable.
  auto bounds = [](engine::GameObject* o) { return o->GetComponent<engine::RectTransform>()->WorldBounds(); };
  const engine::Rect label = bounds(ctrl->levelText->gameObject());
  for (engine::GameObject* star :
       {ctrl->star1Img, ctrl->star2Img, ctrl->star3Img, ctrl->star1Effect, ctrl->star2Effect, ctrl->star3Effect}) {
    // The overlap check would say little about a star that is not on screen.
    ASSERT_TRUE(star->activeInHierarchy());
    SCOPED_TRACE(star->parent()->name() + "/" + star->name());
    const engine::Rect both = engine::Rect::Intersect(label, bounds(star));
    // Rectangles that are apart or just touch have no positive width or no positive height in
    // common.
    EXPECT_TRUE(both.width <= 0 || both.height <= 0) << both.width << " x " << both.height;
  }
}

// While no ad fills the native-ad area, the window closes up around it: what
// is above the area and the buttons below it come together, and the panel
// ends just under the buttons. An ad's view in the area opens the room again,
// between them and inside the panel.
TEST_F(EndWindowsTest, TheEndWindowsCloseUpAroundAnEmptyAdArea) {
  auto bounds = [](engine::GameObject* o) { return o->GetComponent<engine::RectTransform>()->WorldBounds(); };
  struct Case {
    const char* name;
    // Both windows are handled through their base class; `parts` fetches the typed controls again.
    std::function<std::shared_ptr<orvia::uiframework::WindowBase>()> open;
    // The lowest thing above the ad area, a button under it, the area.
    std::function<std::array<engine::GameObject*, 3>(orvia::uiframework::WindowBase&)> parts;
  };
  const Case cases[] = {
      {"win", [] { return GameUIManager::GetInstance()->OpenUI<GameWinWindow>(); },
       [](orvia::uiframework::WindowBase& w) {
         auto* c = w.Ctrl<GameWinCtrl>();
         return std::array<engine::GameObject*, 3>{c->levelProgressPlane->gameObject(), c->nextLevelBtn->gameObject(),
                                                   c->adRect->gameObject()};
       }},
      {"lose", [] { return GameUIManager::GetInstance()->OpenUI<GameLoseWindow>(); },
       [](orvia::uiframework::WindowBase& w) {
         auto* c = w.Ctrl<GameLoseCtrl>();
         // The star bar's last line, its prize.
         return std::array<engine::GameObject*, 3>{c->starReward->rewardNumText->gameObject()->parent(),
                                                   c->restartLevelBtn->gameObject(), c->adRect->gameObject()};
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto w = k.open();
    ASSERT_NE(w, nullptr);
    auto [above, button, area] = k.parts(*w);
    engine::GameObject* panel = area->parent();
    // The window needs frames to fit itself to the area before it is measured.
    Frames(0.1);
    // The yardstick for the limits below, so they hold at any size of the template.
    const float areaHeight = bounds(area).height;
    ASSERT_GT(bounds(above).yMin(), bounds(button).yMax());  // y grows upwards
    // The area lies between the two parts, so a gap left open would be at least as high as the
    // area. Less than 0.8 of it means the room has been closed.
    EXPECT_LT(bounds(above).yMin() - bounds(button).yMax(), 0.8f * areaHeight) << "an empty gap stays open";
    EXPECT_LT(bounds(button).yMin() - bounds(panel).yMin(), 0.6f * areaHeight);
    // An ad shows: its view is the area's child.
    engine::GameObject* view = engine::CreateUIObject("ad view", area);
    Frames(0.1);
    // From here the order from top to bottom is checked: content, ad area, button, panel edge,
    // with no overlap.
    EXPECT_GE(bounds(above).yMin(), bounds(area).yMax());
    EXPECT_GE(bounds(area).yMin(), bounds(button).yMax());
    EXPECT_GE(bounds(button).yMin(), bounds(panel).yMin());
    // It goes again: the window closes up again.
    view->SetActive(false);
    Frames(0.1);
    // The view was switched off, not destroyed: an inactive child counts as no ad.
    EXPECT_LT(bounds(above).yMin() - bounds(button).yMax(), 0.8f * areaHeight);
    GameUIManager::GetInstance()->CloseAllUI();
    Frames(0.5);
  }
}

// The star bar says how many stars the player has towards the next milestone,
// full once it is reached and counting towards the next one once paid; the
// chest bar how many levels of its group of six are passed.
TEST_F(EndWindowsTest, TheBarsSayWhatTheyCount) {
  struct Case {
    int milestone, totalStars, added, maxLevel;
    bool newBreak;
    std::string starsAtOpen, starsLater, levels;
  };
  // The level count is maxLevel - 1 within its group of six, with 6 instead of 0 at the end of a
  // group: 4 gives 3/6, 8 gives 1/6 and 13 gives 6/6. Stars are capped at the milestone. With 31
  // of 30 the label opens at 30/30, and after the payment the milestone is 35 and it reads 31/35.
  // The last row gained no star, so nothing is paid and it stays at 10/10.
  const std::vector<Case> cases = {
      {5, 3, 1, 4, true, "星星进度 3/5", "星星进度 3/5", "关卡进度 3/6"},
      {30, 31, 3, 7, true, "星星进度 30/30", "星星进度 31/35", "关卡进度 6/6"},
      {10, 7, 2, 8, false, "星星进度 7/10", "星星进度 7/10", "关卡进度 1/6"},
      {10, 12, 0, 13, false, "星星进度 10/10", "星星进度 10/10", "关卡进度 6/6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.starsAtOpen + ", " + c.levels);
    Player().PlayerStarRewardProgress(c.milestone);
    Player().PlayerTotalStar(c.totalStars);
    stars = starsAdded = c.added;
    maxLevel = c.maxLevel;
    newBreak = c.newBreak;
    auto w = GameUIManager::GetInstance()->OpenUI<GameWinWindow>();
    auto* ctrl = w->Ctrl<GameWinCtrl>();
    ASSERT_NE(ctrl->starReward->progressText, nullptr);
    ASSERT_NE(ctrl->levelProgressPlane->progressText, nullptr);
    EXPECT_EQ(ctrl->starReward->progressText->text(), c.starsAtOpen);
    EXPECT_EQ(ctrl->levelProgressPlane->progressText->text(), c.levels);
    // Long enough for the slowest row, whose bar waits for the stars and then takes a second for
    // each of 3.
    Frames(8.0);  // the bars have filled and a reached milestone is paid
    EXPECT_EQ(ctrl->starReward->progressText->text(), c.starsLater);
    GameUIManager::GetInstance()->CloseUI<GameWinWindow>();
    Frames(0.5);
  }
  // The lose window's star bar says the same.
  Player().PlayerStarRewardProgress(15);
  Player().PlayerTotalStar(12);
  starsAdded = 0;
  auto w = GameUIManager::GetInstance()->OpenUI<GameLoseWindow>();
  ASSERT_NE(w->Ctrl<GameLoseCtrl>()->starReward->progressText, nullptr);
  // 12 is below the milestone of 15, so no cap applies.
  EXPECT_EQ(w->Ctrl<GameLoseCtrl>()->starReward->progressText->text(), "星星进度 12/15");
}

TEST_F(EndWindowsTest, WinButtons) {
  struct Case {
    const char* name;
    engine::Button* GameWinCtrl::*button;
    std::vector<std::string> calls;
  };
  // Next and retry start the game before the window closes, which is where hideNative and
  // checkLevelCp come from. Home closes first and then ends the game. Next asks for level 8, one
  // above the current 7.
  const std::vector<Case> cases = {
      {"next", &GameWinCtrl::nextLevelBtn, {"startLevel 8", "hideNative", "checkLevelCp"}},
      {"retry", &GameWinCtrl::retryBtn, {"startGame", "hideNative", "checkLevelCp"}},
      {"home", &GameWinCtrl::backHomeBtn, {"hideNative", "checkLevelCp", "endGame", "openChoseLevel"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clicks = 0;
    auto w = GameUIManager::GetInstance()->OpenUI<GameWinWindow>();
    // Opening ends the game and asks for the ad; taking these calls here leaves the button's own
    // calls for the check below.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"endGame", "showNative GameWin"}));
    (w->Ctrl<GameWinCtrl>()->*c.button)->Click();
    EXPECT_EQ(TakeCalls(), c.calls);
    EXPECT_TRUE(w->isClose);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(IsOpen<GameWinWindow>());
    Frames(0.5);
  }
}

TEST_F(EndWindowsTest, NoNativeAdWhileARedPacketShows) {
  EndFlowGame::Get().isShowingRedEnvelope = [] { return true; };
  GameUIManager::GetInstance()->OpenUI<GameWinWindow>();
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"endGame"});
  GameUIManager::GetInstance()->CloseUI<GameWinWindow>();
  mode = GameMode::Infinite;
  // Drops what closing the win window recorded.
  TakeCalls();
  GameUIManager::GetInstance()->OpenUI<GameLoseWindow>();
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"endGame"});
}

TEST_F(EndWindowsTest, RatingPromptIsOfferedOnceFromTheConfiguredLevel) {
  BrickConfig config;
  config.showCommentLevel = 5;
  ConfigManager<BrickConfig>::Instance().SetLoadedConfig(config);
  // One level below the limit, the limit itself and one above: the counter goes 0, 1, 1.
  for (int l : {4, 5, 6}) {
    level = l;
    GameUIManager::GetInstance()->OpenUI<GameWinWindow>();
    GameUIManager::GetInstance()->CloseUI<GameWinWindow>();
    EXPECT_EQ(prompt->shown, l < 5 ? 0 : 1) << "level " << l;
  }
  EXPECT_TRUE(GameWinWindow::isShowComment());
  // The mark is also written to PlayerPrefs under this key, not just held in memory.
  EXPECT_EQ(engine::PlayerPrefs::GetInt("isShowComment", 0), 1);
}

TEST_F(EndWindowsTest, WinReportsTheFinishedLevel) {
  BrickConfig config;
  config.OpenMLP = true;
  ConfigManager<BrickConfig>::Instance().SetLoadedConfig(config);
  // The list is static and may still hold events from earlier tests.
  BrickManager::trackedEvents().clear();
  stars = 3;
  GameUIManager::GetInstance()->OpenUI<GameWinWindow>();
  // Stops the test here on a wrong count, as element 0 is read next.
  ASSERT_EQ(BrickManager::trackedEvents().size(), 1u);
  const auto& e = BrickManager::trackedEvents()[0];
  EXPECT_EQ(e.name, "mlp_game_finish");
  EXPECT_EQ(e.parameters.at("level_number"), "7");
  EXPECT_EQ(e.parameters.at("star_number"), "3");
}

// ---------------------------------------------------------------- star milestones

TEST_F(EndWindowsTest, ReachingAStarMilestonePaysFiftyDiamondsOnce) {
  SetDiamonds(100);
  Player().PlayerStarRewardProgress(5);
  Player().PlayerTotalStar(5);
  stars = 2;
  starsAdded = 2;
  auto w = GameUIManager::GetInstance()->OpenUI<GameWinWindow>();
  StarReward* bar = w->Ctrl<GameWinCtrl>()->starReward;
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->starReward1Text->text(), "5");
  EXPECT_EQ(bar->starReward2Text->text(), "10");
  // The bar spans ten stars, from 5 below the milestone to 5 above it. For milestone 5 that is 0
  // to 10. The total of 5 already includes the 2 stars just won, so the bar starts at 3 of 10.
  EXPECT_NEAR(bar->diamondProgressImg->fillAmount(), 0.3f, 1e-5f);
  EXPECT_EQ(bar->currRewardState, StarReward::RewardState::HaveRewardIng);
  // The bar waits for the stars (0.7 s), then fills a star per second.
  Frames(0.6);
  EXPECT_NEAR(bar->diamondProgressImg->fillAmount(), 0.3f, 1e-5f);
  Frames(2.5);
  // 3.1 s have passed: 0.7 s of waiting and 2 s for two stars, so the bar rests at 5 of 10.
  EXPECT_NEAR(bar->diamondProgressImg->fillAmount(), 0.5f, 0.01f);
  EXPECT_TRUE(bar->isPlayerOverAnim());
  EXPECT_EQ(Player().PlayerDiamond(), 150);
  // Paying moves the milestone on by 5, which keeps the same stars from being paid for again.
  EXPECT_EQ(Player().PlayerStarRewardProgress(), 10);
  // Closing after the payment pays nothing more.
  GameUIManager::GetInstance()->CloseUI<GameWinWindow>();
  EXPECT_EQ(Player().PlayerDiamond(), 150);
}

TEST_F(EndWindowsTest, ClosingTheWinWindowEarlyStillPaysTheMilestone) {
  SetDiamonds(100);
  Player().PlayerStarRewardProgress(5);
  Player().PlayerTotalStar(6);
  stars = 3;
  starsAdded = 3;
  int events = 0;
  auto token = GameSetting::PlayerDiamondChangeFEvent().Subscribe([&] { ++events; });
  auto w = GameUIManager::GetInstance()->OpenUI<GameWinWindow>();
  // Clicked before any frame has run, so the bar's animation cannot have paid: the closing does.
  w->Ctrl<GameWinCtrl>()->nextLevelBtn->Click();
  EXPECT_EQ(Player().PlayerDiamond(), 150);
  token->Release();
  EXPECT_EQ(Player().PlayerStarRewardProgress(), 10);
  // One payment raises one change event; a second would mean it was paid twice.
  EXPECT_EQ(events, 1);
}

TEST_F(EndWindowsTest, BelowTheMilestoneNothingIsPaid) {
  SetDiamonds(100);
  Player().PlayerStarRewardProgress(10);
  Player().PlayerTotalStar(7);
  stars = 2;
  starsAdded = 2;
  auto w = GameUIManager::GetInstance()->OpenUI<GameWinWindow>();
  Frames(4.0);
  // For milestone 10 the bar runs from 5 to 15, so 7 stars fill (7 - 5) / 10 = 0.2.
  EXPECT_NEAR(w->Ctrl<GameWinCtrl>()->starReward->diamondProgressImg->fillAmount(), 0.2f, 0.01f);
  GameUIManager::GetInstance()->CloseUI<GameWinWindow>();
  EXPECT_EQ(Player().PlayerDiamond(), 100);
  EXPECT_EQ(Player().PlayerStarRewardProgress(), 10);
}

TEST_F(EndWindowsTest, ALossScreenNeverPaysAMilestone) {
  SetDiamonds(100);
  Player().PlayerStarRewardProgress(5);
  // 8 stars are past the milestone of 5, so a win that gained them would have paid here.
  Player().PlayerTotalStar(8);
  auto w = GameUIManager::GetInstance()->OpenUI<GameLoseWindow>();
  StarReward* bar = w->Ctrl<GameLoseCtrl>()->starReward;
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->currRewardState, StarReward::RewardState::NoReward);
  EXPECT_NEAR(bar->diamondProgressImg->fillAmount(), 0.8f, 1e-5f);
  Frames(3.0);
  // Leaving through a button must not pay either, unlike the win window, which settles an open
  // milestone when it closes.
  w->Ctrl<GameLoseCtrl>()->backHomeBtn->Click();
  EXPECT_EQ(Player().PlayerDiamond(), 100);
  EXPECT_EQ(Player().PlayerStarRewardProgress(), 5);
}

// ---------------------------------------------------------------- six-level chests

TEST_F(EndWindowsTest, LevelProgressBarAndChests) {
  const std::string closed = "Sprites/chest_closed", open = "Sprites/chest_open";
  struct Case {
    int maxLevel;
    bool newBreak;
    float startFill, endFill;
    int paid;
    std::string chest1, chest2;  // after the animation
  };
  // After a first win the bar runs from maxLevel - 2 to maxLevel - 1 sixths within the group, so 4
  // goes from 2/6 to 3/6 and 7 from 5/6 to full. The third and the sixth level of a group pay 50
  // each. 9 and 10 repeat the pattern in the next group: 9 ends at 2/6 and 10 at 3/6. A replay
  // does not move the bar and pays nothing.
  const std::vector<Case> cases = {
      {4, true, 2 / 6.f, 3 / 6.f, 50, open, closed},   // first win of level 3
      {4, false, 3 / 6.f, 3 / 6.f, 0, closed, closed},  // replaying it
      {7, true, 5 / 6.f, 1.f, 50, open, open},         // first win of level 6
      {7, false, 1.f, 1.f, 0, open, open},              // a replay when M - 1 is a multiple of 6
      {3, true, 1 / 6.f, 2 / 6.f, 0, closed, closed},
      {9, true, 1 / 6.f, 2 / 6.f, 0, closed, closed},
      {10, true, 2 / 6.f, 3 / 6.f, 50, open, closed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("M=" + std::to_string(c.maxLevel) + (c.newBreak ? " new" : " replay"));
    SetDiamonds(100);
    maxLevel = c.maxLevel;
    newBreak = c.newBreak;
    auto w = GameUIManager::GetInstance()->OpenUI<GameWinWindow>();
    auto* ctrl = w->Ctrl<GameWinCtrl>();
    LevelProgressPlane* plane = ctrl->levelProgressPlane;
    ASSERT_NE(plane, nullptr);
    EXPECT_NEAR(plane->progressValue->fillAmount(), c.startFill, 1e-5f);
    Frames(0.5);
    if (c.newBreak) {
      // Half a second in, the bar is on its way: past its start but not yet at its end.
      EXPECT_GT(plane->progressValue->fillAmount(), c.startFill);
      EXPECT_LT(plane->progressValue->fillAmount(), c.endFill);
    }
    Frames(0.6);
    // 1.1 s after opening the bar has arrived.
    EXPECT_NEAR(plane->progressValue->fillAmount(), c.endFill, 1e-5f);
    // Paid as soon as the bar is full, without the change event.
    EXPECT_EQ(Player().PlayerDiamond(), 100 + c.paid);
    Frames(0.8);  // the shake
    // A paying chest sends a burst of 5 to 9 diamonds to the counter.
    GoldMoveManager* burst = plane->_goldMoveManager;
    ASSERT_NE(burst, nullptr);
    Frames(1.2);
    // About 3.1 s in, the coins are under way, although the balance has long been raised. The
    // flight is for show and does not decide the payment.
    if (c.paid) EXPECT_GT(burst->coinsInFlight(), 0);
    Frames(2.0);
    EXPECT_EQ(plane->reward1->sprite, c.chest1);
    EXPECT_EQ(plane->reward2->sprite, c.chest2);
    // The counter ends on the true balance once the coins have landed.
    EXPECT_EQ(ctrl->diamondPlane->num->text(), std::to_string(100 + c.paid));
    EXPECT_EQ(burst->coinsInFlight(), 0);
    if (c.paid) {
      // The size of the burst varies, so the test checks its limits and not one number.
      EXPECT_GE(burst->golds().size(), 5u);
      EXPECT_LE(burst->golds().size(), 9u);
      // Landed coins stay in the list and are just switched off.
      for (const auto& coin : burst->golds()) EXPECT_FALSE(coin->activeSelf());
    } else {
      EXPECT_TRUE(burst->golds().empty());
    }
    GameUIManager::GetInstance()->CloseUI<GameWinWindow>();
    Frames(0.5);
  }
}

TEST_F(EndWindowsTest, DiamondCounterRollsToTheNewBalance) {
  SetDiamonds(321);
  auto w = GameUIManager::GetInstance()->OpenUI<GameWinWindow>();
  DiamondPlane* plane = w->Ctrl<GameWinCtrl>()->diamondPlane;
  ASSERT_NE(plane, nullptr);
  engine::Engine::Instance().Step(0.02);
  // On opening, the counter takes the balance at once instead of rolling up from 0.
  EXPECT_EQ(plane->num->text(), "321");
  Player().AddDiamond(1000, true);
  Frames(0.1);
  // 0.1 s after the gain the number is still rolling; by 0.4 s it has to be there.
  EXPECT_NE(plane->num->text(), "1321");
  Frames(0.3);
  EXPECT_EQ(plane->num->text(), "1321");
}

// The counter announces what the window really paid: a milestone and a chest
// in one win are "+100", not the milestone's "+50".
TEST_F(EndWindowsTest, TheAnnouncedGainIsEverythingTheWinPaid) {
  struct Case {
    bool milestone, chest;
    const char* shown;  // nullptr: no announcement
  };
  const std::vector<Case> cases = {
      {true, true, "+100"},
      {true, false, "+50"},
      {false, true, "+50"},
      {false, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.milestone ? "milestone" : "-") + (c.chest ? " chest" : " -"));
    SetDiamonds(100);
    // With 5 stars in total, a milestone of 5 is reached and one of 10 is not.
    Player().PlayerStarRewardProgress(c.milestone ? 5 : 10);
    Player().PlayerTotalStar(5);
    stars = starsAdded = 2;
    // 4 with a new level is the first win of a group's third level, which opens a chest; 8 with no
    // new level opens none.
    maxLevel = c.chest ? 4 : 8;
    newBreak = c.chest;
    auto w = GameUIManager::GetInstance()->OpenUI<GameWinWindow>();
    auto* ctrl = w->Ctrl<GameWinCtrl>();
    ASSERT_NE(ctrl->diamondPlane->gain, nullptr);
    EXPECT_FALSE(ctrl->diamondPlane->gain->gameObject()->activeSelf());
    ASSERT_NE(ctrl->starReward->rewardNumText, nullptr);
    EXPECT_EQ(ctrl->starReward->rewardNumText->text(), "+" + std::to_string(GameSetting::StarRewardNum));
    Frames(8.0);
    // Both rewards are 50, so a win with milestone and chest pays 100.
    const int paid = (c.milestone ? GameSetting::StarRewardNum : 0) + (c.chest ? GameSetting::LevelRewardNum : 0);
    EXPECT_EQ(Player().PlayerDiamond(), 100 + paid);
    // With nothing paid the announcement stays hidden rather than showing "+0".
    EXPECT_EQ(ctrl->diamondPlane->gain->gameObject()->activeSelf(), c.shown != nullptr);
    if (c.shown) EXPECT_EQ(ctrl->diamondPlane->gain->text(), c.shown);
    GameUIManager::GetInstance()->CloseUI<GameWinWindow>();
    Frames(0.5);
  }
}

// ---------------------------------------------------------------- game over

TEST_F(EndWindowsTest, GameOverByMode) {
  BrickConfig config;
  config.OpenMLP = true;
  ConfigManager<BrickConfig>::Instance().SetLoadedConfig(config);
  Player().PlayerInfiniteMaxRound(42);
  Player().PlayerHundredMaxScore(9000);
  struct Case {
    GameMode mode;
    std::string sound;
    bool normalPanel;
    std::string curr, best, key, value;
  };
  // Normal mode uses the panel with the plain score, so its current and best columns are left
  // empty and are not compared. The hundred-ball mode shows scores, the endless mode rounds.
  const std::vector<Case> cases = {
      {GameMode::Normal, "lose", true, "", "", "level_number", "7"},
      {GameMode::Hundred, "win", false, "1234", "9000", "score", "1234"},
      {GameMode::Infinite, "win", false, "18", "42", "Round", "18"},
  };
  // The endless mode shows and reports 18 for this 17: the window adds one to the round.
  round = 17;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    mode = c.mode;
    sounds.clear();
    BrickManager::trackedEvents().clear();
    auto w = GameUIManager::GetInstance()->OpenUI<GameLoseWindow>();
    auto* ctrl = w->Ctrl<GameLoseCtrl>();
    ASSERT_NE(ctrl, nullptr);
    EXPECT_EQ(sounds, std::vector<std::string>{c.sound});
    EXPECT_EQ(ctrl->normalModelObj->activeSelf(), c.normalPanel);
    // Exactly one of the two panels is showing.
    EXPECT_EQ(ctrl->otherModelObj->activeSelf(), !c.normalPanel);
    EXPECT_EQ(ctrl->levelText->text(), "Level 7");
    if (c.normalPanel) {
      EXPECT_EQ(ctrl->scoreText->text(), "1234");
    } else {
      EXPECT_EQ(ctrl->otherModelCurrScore->text(), c.curr);
      EXPECT_EQ(ctrl->otherModelMaxScore->text(), c.best);
    }
    ASSERT_EQ(BrickManager::trackedEvents().size(), 1u);
    const auto& e = BrickManager::trackedEvents()[0];
    EXPECT_EQ(e.name, "mlp_game_over");
    EXPECT_EQ(e.parameters.at("model"), "Normal");
    EXPECT_EQ(e.parameters.at(c.key), c.value);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"endGame", "showNative GameLose"}));
    GameUIManager::GetInstance()->CloseUI<GameLoseWindow>();
    // Closed without any button, so these two calls belong to the closing itself.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"hideNative", "checkLevelCp"}));
    Frames(0.5);
  }
}

// An endless game's end names what its two numbers count and says in one
// line why the game ended (the keys stand for their translations here).
TEST_F(EndWindowsTest, GameOverNamesItsNumbersAndWhyItEnded) {
  struct Case {
    GameMode mode;
    bool cleared;
    std::string currTitle, bestTitle, reason;
  };
  // The titles read score this game and best score, or rounds this game and most rounds. The
  // reasons say that the 100 balls are used up, that all bricks are broken, or that the bricks
  // reached the bottom line. `cleared` alone decides between the first two.
  const std::vector<Case> cases = {
      {GameMode::Hundred, false, "本局得分", "最高得分", "100个球已全部发射完毕"},
      {GameMode::Hundred, true, "本局得分", "最高得分", "所有砖块都被击碎了！"},
      {GameMode::Infinite, false, "本局回合", "最多回合", "砖块到达了底线"},
  };
  for (const Case& c : cases) {
    // Adding `cleared` gives the two rows of the hundred-ball mode different numbers in a failure
    // message.
    SCOPED_TRACE(static_cast<int>(c.mode) * 10 + c.cleared);
    mode = c.mode;
    cleared = c.cleared;
    auto w = GameUIManager::GetInstance()->OpenUI<GameLoseWindow>();
    auto* ctrl = w->Ctrl<GameLoseCtrl>();
    ASSERT_NE(ctrl, nullptr);
    ASSERT_NE(ctrl->otherModelCurrTitle, nullptr);
    ASSERT_NE(ctrl->otherModelMaxTitle, nullptr);
    ASSERT_NE(ctrl->otherModelReason, nullptr);
    EXPECT_EQ(ctrl->otherModelCurrTitle->text(), c.currTitle);
    EXPECT_EQ(ctrl->otherModelMaxTitle->text(), c.bestTitle);
    EXPECT_EQ(ctrl->otherModelReason->text(), c.reason);
    // Shown again (hidden and re-enabled), the captions keep their mode's words.
    ctrl->otherModelObj->SetActive(false);
    ctrl->otherModelObj->SetActive(true);
    EXPECT_EQ(ctrl->otherModelCurrTitle->text(), c.currTitle);
    GameUIManager::GetInstance()->CloseUI<GameLoseWindow>();
    Frames(0.5);
  }
}

TEST_F(EndWindowsTest, GameOverButtons) {
  auto w = GameUIManager::GetInstance()->OpenUI<GameLoseWindow>();
  TakeCalls();
  w->Ctrl<GameLoseCtrl>()->restartLevelBtn->Click();
  // Restart starts the game before the window closes; home, further down, closes the window first
  // and then ends the game.
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"startGame", "hideNative", "checkLevelCp"}));
  EXPECT_TRUE(w->isClose);
  Frames(0.5);
  // Drops the first window's object; the button can be pressed once per window.
  w = GameUIManager::GetInstance()->OpenUI<GameLoseWindow>();
  TakeCalls();
  w->Ctrl<GameLoseCtrl>()->backHomeBtn->Click();
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"hideNative", "checkLevelCp", "endGame", "openChoseLevel"}));
  EXPECT_EQ(clicks, 2);
}

TEST_F(EndWindowsTest, WindowsOpenByClassName) {
  for (const char* name : {"PauseWindow", "LoseChanceWindow", "GameWinWindow", "GameLoseWindow"}) {
    SCOPED_TRACE(name);
    // The names are plain strings, so a renamed class shows up here and not at compile time.
    EXPECT_TRUE(OpenEndFlowWindow(name));
    EXPECT_TRUE(CloseEndFlowWindow(name));
    Frames(0.5);
  }
  // Names outside these four windows are turned down with false, for opening and for closing
  // alike.
  EXPECT_FALSE(OpenEndFlowWindow("MainGameWindow"));
  EXPECT_FALSE(CloseEndFlowWindow("ChoseLevelWindow"));
}

}  // namespace

namespace {

// The wiring to the game's managers, with none of them running: every
// button still works as far as the windows go and nothing dereferences a
// missing manager.
class EndWindowsWiringTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    engine::Engine::Instance().Reset();
    engine::Templates::ClearCache();
    ResourcesMgr::GetInstance()->SetLoadExtraPath("UI/");
    // Unlike in EndWindowsTest, no recorders are laid over EndFlowGame after this.
    RegisterEndFlowWindows();
  }
  void TearDown() override {
    GameUIManager::GetInstance()->CloseAllUI();
    engine::Engine::Instance().Reset();
    EndFlowGame::Get() = EndFlowGame{};
    StarReward::starsGained = nullptr;
    LevelProgressPlane::source() = {};
    // The ad manager is a singleton, so its hooks are emptied for the tests that follow.
    BrickADManager::Instance().hooks = {};
    ScreensTest::TearDown();
  }
};

TEST_F(EndWindowsWiringTest, WithoutManagersEveryButtonClosesItsWindowSafely) {
  auto* ui = GameUIManager::GetInstance();
  ui->OpenUI<PauseWindow>()->Ctrl<PauseCtrl>()->restartBtn->Click();
  EXPECT_EQ(ui->GetUI<PauseWindow>(), nullptr);
  // The window closes even though no game is there to revive.
  ui->OpenUI<LoseChanceWindow>()->Ctrl<LoseChanceCtrl>()->freeRebornBtn->Click();
  EXPECT_EQ(ui->GetUI<LoseChanceWindow>(), nullptr);
  ui->OpenUI<GameWinWindow>()->Ctrl<GameWinCtrl>()->nextLevelBtn->Click();
  EXPECT_EQ(ui->GetUI<GameWinWindow>(), nullptr);
  ui->OpenUI<GameLoseWindow>()->Ctrl<GameLoseCtrl>()->backHomeBtn->Click();
  EXPECT_EQ(ui->GetUI<GameLoseWindow>(), nullptr);
  // Runs a further second of frames, so anything the closed windows left waiting gets its turn
  // while the managers are missing.
  engine::Engine::Instance().Advance(1.0);
}

}  // namespace
