// The HUD opened through the window manager on its shipped template: the
// layout measurement that publishes the play field, the star progress, the
// mode panels, the flashes and the tutorial.
#include <gtest/gtest.h>

#include <cmath>

#include "../game/level_test_util.h"
#include "config/config_manager.h"
#include "config/game_config.h"
#include "game/ball_manager.h"
#include "game/block_manager.h"
#include "game/bound_manager.h"
#include "game/brick_manager.h"
#include "game/game_input_manager.h"
#include "game/game_setting.h"
#include "game/level_manager.h"
#include "game/map_manager.h"
#include "game/props_item.h"
#include "game/score_manager.h"
#include "game/turn_state.h"
#include "platform/application.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/resources.h"
#include "screens/local_language_localization_manager.h"
#include "screens/main_game_window.h"
#include "screens/player_data_manager.h"
#include "game_screen_fixture.h"

using orvia::uiframework::GameUIManager;
using orvia::uiframework::ResourcesMgr;

namespace {

class MainGameWindowTest : public GameScreenTest {
 protected:
  void SetUp() override {
    GameScreenTest::SetUp();
    RegisterMainGameWindow();
    ResourcesMgr::GetInstance()->SetLoadExtraPath("UI/");
    auto* cam = engine::GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    cam->transform().localPosition({0, 0, -10});
    cam->AddComponent<engine::Camera>();
    BrickManager::holdStartUpChoice = true;
    BrickManager::hooks() = {};
    BrickManager::hooks().startConfigLoad = [] {};
    BrickManager::hooks().closeWindow = [this](const std::string& w) { closed.push_back(w); };
    BrickManager::hooks().openWindow = [this](const std::string& w) { opened.push_back(w); };
    engine::GameObject::Create("BoundManager")->AddComponent<BoundManager>();
    director = engine::GameObject::Create("BrickManager")->AddComponent<BrickManager>();
  }
  void TearDown() override {
    BrickManager::hooks() = {};
    BrickManager::holdStartUpChoice = false;
    GameScreenTest::TearDown();
  }

  std::shared_ptr<MainGameWindow> Open(GameMode mode, int frames = 3) {
    director->gameMode(mode);
    auto w = GameUIManager::GetInstance()->OpenUI<MainGameWindow>();
    Frames(frames);
    return w;
  }
  // Level 1 with ten one-life blocks and a star multiplier of 100: T = 1000.
  static void LoadLevelWithThousandPoints() {
    std::vector<int> types(11, 0), lives(11, 0);
    for (int i = 0; i < 10; ++i) types[i] = 1, lives[i] = 1;
    ASSERT_TRUE(engine::Resources::Override("map/gamedata_savelv", "1, 30, 100\n"));
    ASSERT_TRUE(engine::Resources::Override(
        "map/mapdata1", level_test::MapText(level_test::Values(types), level_test::Values(lives))));
    LevelManager::Instance().currLevel(1);
    ASSERT_TRUE(LevelManager::Instance().LoadMapData({1.0f, 0}));
    const LevelData& d = LevelManager::Instance().levelData();
    ASSERT_EQ(d.blockAllCount * d.starMultiple, 1000);
  }

  // The band a one-line centred text's glyphs take: its rect's width, one
  // em high about its rect's middle.
  static engine::Rect Box(engine::Text* text) {
    const engine::Rect r = text->rectTransform()->WorldBounds();
    return {r.x, r.y + r.height / 2 - text->fontSize / 2, r.width, text->fontSize};
  }
  static bool Overlap(const engine::Rect& a, const engine::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  }

  BrickManager* director = nullptr;
  std::vector<std::string> opened, closed;
};

TEST_F(MainGameWindowTest, TallScreenMeasuresFourteenCellsAndInitialisesTheBoardOnce) {
  auto w = Open(GameMode::Normal, 1);
  ASSERT_NE(w->mainGameCtrl, nullptr);
  EXPECT_FALSE(w->boundsMeasured());  // two frame ends first
  EXPECT_TRUE(w->mainGameCtrl->childMask->activeSelf());
  Frames(2);
  ASSERT_TRUE(w->boundsMeasured());
  const float R = GameSetting::GetRightBound(), L = GameSetting::GetLeftBound();
  EXPECT_FLOAT_EQ(R, 5.4f);
  EXPECT_FLOAT_EQ(L, -5.4f);
  // Fourteen square cells of the eleven-column board fit between the walls.
  EXPECT_NEAR(GameSetting::GetTopBound() - GameSetting::GetBottomBound(), (R - L) / 11 * 14, 1e-3);
  EXPECT_TRUE(director->mapInitOver);
  EXPECT_GT(MapManager::Instance().GetBlockWidth(), 0);
  ASSERT_NE(BoundManager::Instance()->TopBoundObj, nullptr);
  EXPECT_FALSE(w->mainGameCtrl->childMask->activeSelf());
  EXPECT_EQ(closed, (std::vector<std::string>{"GameWinWindow", "GameLoseWindow"}));
  // The title sits centred between its strip markers.
  EXPECT_NEAR(w->mainGameCtrl->levelTitle->transform().position().x, 540, 1e-2);

  // A later HUD re-places its widgets but leaves the board geometry alone.
  GameUIManager::GetInstance()->CloseUI<MainGameWindow>();
  Frames(1);
  MapManager::Instance() = MapManager();
  auto again = Open(GameMode::Normal);
  EXPECT_TRUE(again->boundsMeasured());
  EXPECT_EQ(MapManager::Instance().GetBlockWidth(), 0);
}

TEST_F(MainGameWindowTest, ScalerMatchDecidesWhichBoundsAreAdjusted) {
  struct Case {
    float match;
    float right;       // expected right bound
    bool fourteenCells;
  };
  for (Case c : {Case{1.0f, 5.4f * 0.7f, false}, Case{0.5f, 5.4f, false}, Case{0.0f, 5.4f, true}}) {
    SCOPED_TRACE(c.match);
    GameSetting::ResetForTests();
    director->mapInitOver = false;
    auto w = Open(GameMode::Normal, 0);
    ASSERT_NE(w->mainGameCtrl->canvasScaler, nullptr);
    w->mainGameCtrl->canvasScaler->matchWidthOrHeight = c.match;
    Frames(3);
    ASSERT_TRUE(w->boundsMeasured());
    EXPECT_NEAR(GameSetting::GetRightBound(), c.right, 1e-4);
    EXPECT_NEAR(GameSetting::GetLeftBound(), -c.right, 1e-4);
    const float height = GameSetting::GetTopBound() - GameSetting::GetBottomBound();
    EXPECT_GT(height, 0);
    EXPECT_EQ(std::fabs(height - 10.8f / 11 * 14) < 1e-3, c.fourteenCells) << height;
    EXPECT_TRUE(director->mapInitOver);
    GameUIManager::GetInstance()->CloseUI<MainGameWindow>();
    Frames(1);
  }
}

TEST_F(MainGameWindowTest, StarProgressFollowsTheThresholds) {
  LoadLevelWithThousandPoints();
  auto* score = engine::GameObject::Create("ScoreManager")->AddComponent<ScoreManager>();
  auto w = Open(GameMode::Normal);
  MainGameCtrl* c = w->mainGameCtrl;
  struct Case {
    int score;
    float fill;
    int stars;
  };
  const Case cases[] = {{0, 0, 0},
                        {25, 0.15f, 0},
                        {50, 0.3f + 0.3f * 50 / 700, 1},
                        {700, 0.6f + 0.39f * 0.7f, 2},
                        {1000, 1, 3},
                        {10, 1 * 0.3f * 10 / 50, 3}};  // stars once shown stay
  for (const Case& k : cases) {
    SCOPED_TRACE(k.score);
    score->currLevelScore(k.score);
    GameSetting::PlayerCurrLevelTotalScoreChange().BroadCastEvent();
    EXPECT_NEAR(c->starProgressImg->fillAmount(), k.fill, 1e-5);
    EXPECT_EQ(c->normalScore->text(), std::to_string(k.score));
    int shown = c->Star1->gameObject()->activeSelf() + c->Star2->gameObject()->activeSelf() +
                c->Star3->gameObject()->activeSelf();
    EXPECT_EQ(shown, k.stars);
  }
  // The last star marks the bar's end; the score reads beside it, not under it.
  const engine::Rect star = c->Star3->rectTransform()->WorldBounds();
  const engine::Rect number = c->normalScore->rectTransform()->WorldBounds();
  EXPECT_LT(star.x + star.width, number.x);
}

TEST_F(MainGameWindowTest, ZeroPointLevelShowsEveryStarAtOnce) {
  std::vector<int> none(11, 0);
  ASSERT_TRUE(engine::Resources::Override("map/gamedata_savelv", "1, 30, 0\n"));
  ASSERT_TRUE(engine::Resources::Override("map/mapdata1", level_test::MapText(level_test::Values(none), level_test::Values(none))));
  ASSERT_TRUE(LevelManager::Instance().LoadMapData({1.0f, 0}));
  engine::GameObject::Create("ScoreManager")->AddComponent<ScoreManager>();
  auto w = Open(GameMode::Normal);
  EXPECT_FLOAT_EQ(w->mainGameCtrl->starProgressImg->fillAmount(), 1);
  EXPECT_TRUE(w->mainGameCtrl->Star3->gameObject()->activeSelf());
}

TEST_F(MainGameWindowTest, ModePanelsAndTheirTexts) {
  PlayerDataManager::Instance().PlayerInfiniteMaxRound(12);
  PlayerDataManager::Instance().PlayerHundredMaxScore(345);
  auto* board = engine::GameObject::Create("BlockManager")->AddComponent<BlockManager>();
  {
    auto w = Open(GameMode::Infinite);
    MainGameCtrl* c = w->mainGameCtrl;
    EXPECT_TRUE(c->infiniteModelObj->activeSelf());
    EXPECT_FALSE(c->normalModelObj->activeSelf());
    EXPECT_EQ(c->currRoundText->text(), "0");
    EXPECT_EQ(c->maxRoundText->text(), "12");
    board->currShootRound(11);
    GameSetting::BallShootRoundChangeEvent().BroadCastEvent();
    EXPECT_EQ(c->currRoundText->text(), "12");
    EXPECT_EQ(c->maxRoundText->text(), "12");
    board->currShootRound(12);
    GameSetting::BallShootRoundChangeEvent().BroadCastEvent();
    EXPECT_EQ(c->currRoundText->text(), "13");
    EXPECT_EQ(c->maxRoundText->text(), "13");
    GameUIManager::GetInstance()->CloseUI<MainGameWindow>();
    Frames(1);
  }
  auto w = Open(GameMode::Hundred);
  EXPECT_TRUE(w->mainGameCtrl->hundredModelObj->activeSelf());
  EXPECT_FALSE(w->mainGameCtrl->infiniteModelObj->activeSelf());
  EXPECT_EQ(w->mainGameCtrl->currScoreText->text(), "0");
  EXPECT_EQ(w->mainGameCtrl->maxScoreText->text(), "345");
  // The closed HUD no longer listens: a round change reaches only the open one.
  GameSetting::BallShootRoundChangeEvent().BroadCastEvent();
}

// The endless panels say what their two numbers are and, in one line, what
// the mode is, in the player's language.
TEST_F(MainGameWindowTest, EndlessPanelsLabelTheirNumbersAndExplainTheMode) {
  struct Case {
    GameMode mode;
    engine::GameObject* MainGameCtrl::*panel;
    std::string curr, best, hint;
  };
  const std::vector<Case> cases = {
      {GameMode::Infinite, &MainGameCtrl::infiniteModelObj, "回合", "最高", "每回合新增一行砖块，坚持得越久越好"},
      {GameMode::Hundred, &MainGameCtrl::hundredModelObj, "得分", "最高", "一次发射100个球，得分越高越好"},
  };
  engine::GameObject::Create("BlockManager")->AddComponent<BlockManager>();
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    auto w = Open(c.mode);
    engine::GameObject* panel = w->mainGameCtrl->*c.panel;
    ASSERT_NE(panel, nullptr);
    for (const auto& [child, key] : {std::pair{"CurrLabel", c.curr}, {"MaxLabel", c.best}, {"Hint", c.hint}}) {
      engine::GameObject* label = panel->Find(child);
      ASSERT_NE(label, nullptr) << child;
      const std::string english = LocalLanguageLocalizationManager::Localize(key);
      EXPECT_NE(english, key) << child;  // translated, not the source text
      EXPECT_EQ(label->GetComponent<engine::Text>()->text(), english) << child;
    }
    // On screen the top bar reads as three clear lines: the mode's name
    // between the pause button, the gold and the shop, the hint under it,
    // the labelled numbers under that.
    // The title shrinks to its box rather than spill out of it.
    engine::GameObject* root = w->mainGameCtrl->gameObject();
    EXPECT_TRUE(w->mainGameCtrl->levelTitle->bestFit);
    const engine::Rect title = Box(w->mainGameCtrl->levelTitle);
    const engine::Rect hint = Box(panel->Find("Hint")->GetComponent<engine::Text>());
    const engine::Rect numbers = Box(panel->Find("Curr")->GetComponent<engine::Text>());  // the taller of the row
    for (const char* other : {"GoldPlane", "Top/PauseBtn", "IdlePlane/BallShopBtn"}) {
      engine::GameObject* o = root->Find(other);
      ASSERT_NE(o, nullptr) << other;
      EXPECT_FALSE(Overlap(title, o->GetComponent<engine::RectTransform>()->WorldBounds())) << other;
    }
    EXPECT_LE(hint.y + hint.height, title.y);       // under the title
    EXPECT_LE(numbers.y + numbers.height, hint.y);  // above the numbers
    GameUIManager::GetInstance()->CloseUI<MainGameWindow>();
    Frames(1);
  }
}

TEST_F(MainGameWindowTest, ButtonsPropsAndFlashes) {
  auto w = Open(GameMode::Normal);
  MainGameCtrl* c = w->mainGameCtrl;
  c->pauseBtn->onClick.Invoke();
  c->ballShopBtn->onClick.Invoke();
  EXPECT_EQ(opened, (std::vector<std::string>{"PauseWindow", "BallShopWindow"}));
  int props = 0;
  for (auto& child : c->PropsList->children()) props += child->GetComponent<PropsItem>() != nullptr;
  EXPECT_EQ(props, 6);
  EXPECT_TRUE(c->idlePlane->activeSelf());
  EXPECT_FALSE(c->flyPlane->activeSelf());

  GameSetting::BlockWarningEvent().BroadCastEvent();
  EXPECT_TRUE(c->warningTipsImg->gameObject()->activeSelf());
  EXPECT_NEAR(c->warningTipsImg->alpha(), 0.3f, 1e-5);
  Frames(60 * 3);  // five 0.5 s loops
  EXPECT_FALSE(c->warningTipsImg->gameObject()->activeSelf());

  GameSetting::AddSpeedFEvent().BroadCastEvent();
  EXPECT_TRUE(c->speedTips->gameObject()->activeSelf());
  Frames(30);  // three 0.1 s loops
  EXPECT_FALSE(c->speedTips->gameObject()->activeSelf());

  // The clock only marks where the time prop's clock rises: nothing drawn
  // there looks pressable, and the place stays in the top-right corner.
  ASSERT_NE(c->timeClockImg, nullptr);
  auto* clockImage = c->timeClockImg->GetComponent<engine::Image>();
  ASSERT_NE(clockImage, nullptr);
  EXPECT_EQ(clockImage->color.a, 0.0f);
  EXPECT_FALSE(clockImage->raycastTarget);
  EXPECT_EQ(c->timeClockImg->GetComponent<engine::Button>(), nullptr);
  const engine::Vec2 clock = MainGameWindow::GetTimeClockPos();
  EXPECT_GT(clock.x, 0.0f);
  EXPECT_GT(clock.y, 0.0f);
}

TEST_F(MainGameWindowTest, TutorialRunsOnLevelOneUntilTheFirstTouch) {
  struct Case {
    int level;
    GameMode mode;
    bool shown;
  };
  for (Case k : {Case{1, GameMode::Normal, true}, Case{2, GameMode::Normal, false}}) {
    SCOPED_TRACE(k.level);
    LevelManager::Instance().currLevel(k.level);
    auto w = Open(k.mode);
    GameSetting::MapPreviewWindowCloseEvent().BroadCastEvent();
    EXPECT_EQ(w->mainGameCtrl->guideHandTips->activeSelf(), k.shown);
    if (k.shown) {
      Frames(30);
      auto* hand = w->mainGameCtrl->guideHandObj;
      EXPECT_EQ(w->mainGameCtrl->guideCircleObj->transform().localPosition().x, hand->transform().localPosition().x);
      EXPECT_TRUE(w->guideTipsSequence.IsActive());
      GameInputManager::gameInputEvent().BroadCastEvent(InputType::Drag);
      EXPECT_TRUE(w->mainGameCtrl->guideHandTips->activeSelf());
      GameInputManager::gameInputEvent().BroadCastEvent(InputType::Down);
      EXPECT_FALSE(w->mainGameCtrl->guideHandTips->activeSelf());
      EXPECT_FALSE(w->guideTipsSequence.IsActive());
    }
    GameUIManager::GetInstance()->CloseUI<MainGameWindow>();
    Frames(1);
  }
}

// The hint pulses up to 1.2 times its size: at its largest it stays inside
// its band (and so on the screen) in the longest wordings of the tables.
TEST_F(MainGameWindowTest, TheTutorialHintStaysInsideItsBandAtTheTopOfItsPulse) {
  LevelManager::Instance().currLevel(1);
  auto w = Open(GameMode::Normal);
  GameSetting::MapPreviewWindowCloseEvent().BroadCastEvent();
  engine::Text* text = w->mainGameCtrl->GuideHandTipsText;
  engine::GameObject* back = w->mainGameCtrl->guideHandTips->Find("TextBack");
  ASSERT_TRUE(text && back);
  const float band = back->GetComponent<engine::RectTransform>()->rect().width;
  for (const char* wording : {"Drag to aim. Release to shoot", "Arraste para mirar. Solte para atirar",
                              "Arrastra para apuntar. Suelta para disparar", "Leret untuk membidik. Lepaskan untuk menembak",
                              "I-drag para tumutok. Bitawan para tumira", "Kéo để ngắm. Thả tay để bắn"}) {
    SCOPED_TRACE(wording);
    text->text(wording);
    EXPECT_LE(text->layout().width * 1.2f, band - 20);
    EXPECT_GE(text->layout().lines.front().runs.front().style.size, 24.0f);
  }
}

// The gold a player can reach (a million is the cash-out goal) reads on one
// line inside its pill beside the coin; seven digits once broke onto a second.
TEST_F(MainGameWindowTest, LargeGoldFitsItsPillOnOneLine) {
  auto w = Open(GameMode::Normal);
  engine::GameObject* num = w->mainGameCtrl->gameObject()->Find("GoldPlane/All/Num");
  ASSERT_NE(num, nullptr);
  auto* text = num->GetComponent<engine::Text>();
  const float width = text->rectTransform()->rect().width;
  for (const char* gold : {"0", "83", "99999", "1000378", "12345678"}) {
    SCOPED_TRACE(gold);
    text->text(gold);
    EXPECT_EQ(text->layout().lines.size(), 1u);
    EXPECT_LE(text->layout().width, width);
  }
}

}  // namespace
