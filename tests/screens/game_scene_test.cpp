// The app's scene, headless: a first run starts level 1 with the HUD, the
// HUD measures the play field, and a drag on the board through the event
// system fires a volley whose landing ends the turn.
#include <gtest/gtest.h>

#include <functional>

#include "config/config_manager.h"
#include "config/game_config_manager.h"
#include "game/ball_manager.h"
#include "game/block_manager.h"
#include "game/brick_manager.h"
#include "game/draw_ray.h"
#include "game/game_input_manager.h"
#include "game/game_setting.h"
#include "game/level_manager.h"
#include "game/map_manager.h"
#include "game/turn_state.h"
#include "platform/application.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/resources.h"
#include "platform/ui/event_system.h"
#include "reward/red_envelope_manager.h"
#include "screens/game_scene.h"
#include "screens/main_game_window.h"
#include "game_screen_fixture.h"

using engine::Vec2;
using orvia::uiframework::GameUIManager;

namespace {

class GameSceneTest : public GameScreenTest {
 protected:
  void SetUp() override {
    GameScreenTest::SetUp();
    engine::Audio::UseHeadless();
  }
  void TearDown() override {
    game_scene::ClearHooks();
    engine::Audio::SetBackend(nullptr);
    GameScreenTest::TearDown();
  }
  static Vec2 Screen(Vec2 world) { return engine::Camera::main()->WorldToScreenPoint({world.x, world.y, 0}).xy(); }
  // A first run, past level 1's preview (what its play button does): the tutorial starts.
  game_scene::Scene StartFirstLevel() {
    game_scene::Scene scene = game_scene::Build({.startConfigLoader = false});
    Frames(5);
    game_scene::CloseWindow("MapPreviewWindow");
    Frames(30);
    scene.director->isGameStart(true);
    GameSetting::MapPreviewWindowCloseEvent().BroadCastEvent();
    return scene;
  }
};

TEST_F(GameSceneTest, FirstRunPlaysLevelOneAndATurnEndsAfterADragOnTheBoard) {
  game_scene::Scene scene = game_scene::Build({.startConfigLoader = false});
  int flyChanges = 0;
  auto token = GameSetting::BallFlyStateChangeEvent().Subscribe(
      orvia::uiframework::Callback<>(this, "fly", [&] { ++flyChanges; }));
  Frames(5);
  ASSERT_NE(MainGameWindow::Instance(), nullptr);
  EXPECT_TRUE(GameUIManager::GetInstance()->GetUI<MainGameWindow>() != nullptr);
  EXPECT_TRUE(scene.director->mapInitOver);
  EXPECT_EQ(LevelManager::Instance().currLevel(), 1);
  EXPECT_FALSE(scene.director->isGameStart());  // the preview comes first
  EXPECT_GT(scene.balls->BallAllCount(), 0);
  // Leaving the preview allows shooting (what its play button does; the
  // preview, once its window class is part of the scene, must not stay above the HUD).
  game_scene::CloseWindow("MapPreviewWindow");
  Frames(30);
  scene.director->isGameStart(true);
  GameSetting::MapPreviewWindowCloseEvent().BroadCastEvent();
  EXPECT_TRUE(MainGameWindow::Instance()->mainGameCtrl->guideHandTips->activeSelf());

  engine::EventSystem& es = engine::EventSystem::Current();
  const Vec2 start = scene.balls->ballStartPos();
  es.PointerDown(Screen(start + Vec2(0, 1)));
  Frames(1);
  EXPECT_FALSE(MainGameWindow::Instance()->mainGameCtrl->guideHandTips->activeSelf());  // first touch ends the tutorial
  es.PointerMove(Screen(start + Vec2(1.5f, 4)));
  Frames(3);
  es.PointerUp(Screen(start + Vec2(1.5f, 4)));
  Frames(2);
  EXPECT_FALSE(scene.balls->isBallFlyOver());
  const int roundBefore = scene.board->currShootRound();
  for (int i = 0; i < 60 * 60 && !(scene.balls->isBallFlyOver() && !scene.balls->isShooting() && !scene.board->isMove &&
                                   !scene.board->isMoveEndPending() && flyChanges >= 2);
       ++i)
    Frames(1);
  EXPECT_GE(flyChanges, 2);
  EXPECT_EQ(scene.board->currShootRound(), roundBefore + 1);
  token->Release();
}

// Level 1's tutorial: its hint stays clear of the demo aim line over the
// whole sweep of the hand, on the shipped first board; the hand is the
// pointing-finger art with its fingertip where the line points.
TEST_F(GameSceneTest, TheTutorialHintLeavesTheDemoAimLineClear) {
  game_scene::Scene scene = StartFirstLevel();
  MainGameCtrl* c = MainGameWindow::Instance()->mainGameCtrl;
  ASSERT_TRUE(c->guideHandTips->activeSelf());
  auto* hint = c->GuideHandTipsText->GetComponent<engine::RectTransform>();
  engine::Canvas* canvas = engine::Canvas::Of(hint->gameObject());
  ASSERT_NE(canvas, nullptr);
  int dotsSeen = 0;
  for (int step = 0; step < 24; ++step) {
    Frames(5);  // 0.5 s of scaling, then the 1.5 s sweep, and round again
    const engine::Rect box = hint->WorldBounds();
    const Vec2 a = canvas->WorldToScreen(box.min()), b = canvas->WorldToScreen(box.max());
    for (engine::GameObject* dot : DrawRay::instance().shownDots()) {
      const Vec2 p = Screen(dot->transform().position().xy());
      ++dotsSeen;
      EXPECT_FALSE(p.x > std::min(a.x, b.x) && p.x < std::max(a.x, b.x) && p.y > std::min(a.y, b.y) &&
                   p.y < std::max(a.y, b.y))
          << "a dot at " << p.x << "," << p.y << " under the hint, step " << step;
    }
  }
  EXPECT_GT(dotsSeen, 0);  // the line was drawn
  auto* hand = c->guideHandObj->GetComponent<engine::RectTransform>();
  EXPECT_GT(hand->pivot().y, 0.8f);  // pivot on the raised fingertip
  EXPECT_EQ(c->guideHandObj->GetComponent<engine::Image>()->sprite, "Sprites/guide_hand");
}

// The hint band and the red-packet entry (its icons and balance, placed on
// the HUD's anchor in the top right) never overlap: both show together on a
// first run.
TEST_F(GameSceneTest, TheTutorialHintLeavesTheRedPacketEntryClear) {
  game_scene::Scene scene = StartFirstLevel();
  Frames(2);
  MainGameCtrl* c = MainGameWindow::Instance()->mainGameCtrl;
  ASSERT_TRUE(c->guideHandTips->activeSelf());
  RedEnvelopeManager* economy = RedEnvelopeManager::Instance();
  ASSERT_TRUE(economy && economy->ctrl());
  // On screen, with everything drawn below it (the balance is a pill and
  // its text under a small holder).
  std::function<engine::Rect(engine::GameObject*)> screenRect = [&](engine::GameObject* o) {
    const engine::Rect box = o->GetComponent<engine::RectTransform>()->WorldBounds();
    engine::Canvas* canvas = engine::Canvas::Of(o);
    const Vec2 a = canvas->WorldToScreen(box.min()), b = canvas->WorldToScreen(box.max());
    Vec2 lo{std::min(a.x, b.x), std::min(a.y, b.y)}, hi{std::max(a.x, b.x), std::max(a.y, b.y)};
    for (int i = 0; i < o->childCount(); ++i) {
      const engine::Rect r = screenRect(o->GetChild(i));
      lo = {std::min(lo.x, r.x), std::min(lo.y, r.y)};
      hi = {std::max(hi.x, r.xMax()), std::max(hi.y, r.yMax())};
    }
    return engine::Rect::MinMax(lo, hi);
  };
  engine::GameObject* band = c->guideHandTips->Find("TextBack");
  ASSERT_NE(band, nullptr);
  const engine::Rect hint = screenRect(band);
  const RedEnvelopeCtrl& entry = *economy->ctrl();
  for (engine::GameObject* part : {entry.getCash, entry.getAD, entry.entryBalance}) {
    ASSERT_NE(part, nullptr);
    SCOPED_TRACE(part->name());
    const engine::Rect r = screenRect(part);
    ASSERT_GT(r.width, 0);
    const engine::Rect both = engine::Rect::Intersect(r, hint);
    EXPECT_TRUE(both.width <= 0 || both.height <= 0) << "entry " << r.x << "," << r.y << " " << r.width << "x" << r.height << " under the hint "
                       << hint.x << "," << hint.y << " " << hint.width << "x" << hint.height;
  }
}

TEST_F(GameSceneTest, ATouchUnderAWindowAboveTheHudDoesNotAim) {
  game_scene::Scene scene = game_scene::Build({.startConfigLoader = false});
  Frames(5);
  scene.director->isGameStart(true);
  ASSERT_TRUE(game_scene::IsWindowRegistered("DebugWindow"));
  ASSERT_TRUE(game_scene::OpenWindow("DebugWindow"));
  int downs = 0;
  auto token = GameInputManager::gameInputEvent().Subscribe(
      orvia::uiframework::Callback<InputType>(this, "in", [&](InputType t) { downs += t == InputType::Down; }));
  const Vec2 start = scene.balls->ballStartPos();
  // The debug window's canvas may not cover this point; the input layer
  // refuses it either way while a window lies above the HUD.
  scene.input->OnPointerDown(Screen(start + Vec2(0, 1)));
  EXPECT_EQ(downs, 0);
  EXPECT_FALSE(game_scene::OpenWindow("NoSuchWindow"));
  token->Release();
}

// Escape is the back key: it pauses play through the HUD's pause button and
// closes the top window through its close button; a window without one
// keeps it.
TEST_F(GameSceneTest, EscapePausesPlayAndClosesTheTopWindow) {
  game_scene::Scene scene = game_scene::Build({.startConfigLoader = false});
  Frames(5);
  auto* ui = GameUIManager::GetInstance();
  auto escape = [this] {
    engine::EventSystem::Current().KeyDown(engine::Key::Escape);
    Frames(40);  // the windows' open and close animations
  };
  ASSERT_TRUE(game_scene::IsWindowRegistered("MapPreviewWindow"));
  escape();  // the level preview has no close button: it stays
  EXPECT_EQ(ui->GetUI<MainGameWindow>() != nullptr, true);
  EXPECT_EQ(GameUIManager::OpenWindows().back()->mStrUIName, "MapPreviewWindow");
  game_scene::CloseWindow("MapPreviewWindow");
  Frames(30);
  ASSERT_EQ(GameUIManager::OpenWindows().back()->mStrUIName, "MainGameWindow");

  escape();
  ASSERT_EQ(GameUIManager::OpenWindows().back()->mStrUIName, "PauseWindow");
  EXPECT_TRUE(scene.director->isPause());
  escape();
  EXPECT_EQ(GameUIManager::OpenWindows().back()->mStrUIName, "MainGameWindow");
  EXPECT_FALSE(scene.director->isPause());

  ASSERT_TRUE(game_scene::OpenWindow("BallShopWindow"));
  Frames(40);
  escape();
  EXPECT_EQ(GameUIManager::OpenWindows().back()->mStrUIName, "MainGameWindow");

  game_scene::ClearHooks();  // the key is the scene's only while it is built
  escape();
  EXPECT_EQ(GameUIManager::OpenWindows().back()->mStrUIName, "MainGameWindow");
}

// App start loads the configuration: with the server out of reach (here an
// address no transfer can use, so it fails at once) the shipped copy is the
// loaded record, and the game hears ConfigLoadOverEvent.
TEST_F(GameSceneTest, AppStartLoadsTheShippedConfigurationWhenTheServerCannotBeReached) {
  ConfigManager<BrickConfig>::Instance().Reset();
  int loadOver = 0;
  auto token = GameSetting::ConfigLoadOverEvent().Subscribe(
      orvia::uiframework::Callback<>(this, "loaded", [&] { ++loadOver; }));
  game_scene::Build({.configUrl = "gopher://nowhere/config?version={0}&t={1}"});
  for (int i = 0; i < 60 && loadOver == 0; ++i) Frames(1);
  EXPECT_EQ(loadOver, 1);
  ASSERT_NE(GameConfigManager::Instance(), nullptr);
  EXPECT_TRUE(GameConfigManager::Instance()->isLoadConfig());
  EXPECT_TRUE(ConfigManager<BrickConfig>::Instance().IsConfigLoaded());
  EXPECT_FALSE(GameConfigHelper::IsRemoteConfigLoaded());
  EXPECT_EQ(ConfigManager<BrickConfig>::Instance().GetConfig()->getUserLabel(), "UserA");
  token->Release();
  ConfigManager<BrickConfig>::Instance().Reset();
}

}  // namespace
