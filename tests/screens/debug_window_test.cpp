// The level-skip window: its buttons move the current level and restart.
#include "screens/debug_window.h"

#include <gtest/gtest.h>

#include "game/level_manager.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/templates.h"

namespace {

using orvia::uiframework::GameUIManager;
using orvia::uiframework::ResourcesMgr;

// Checks the level-skip window against the shared LevelManager. The startGame hook notes the
// current level at each restart, so `starts` proves that a button restarted the game and that the
// level had already moved by then. The level found at the start is put back afterwards, as
// LevelManager outlives the test.
class DebugWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    engine::Engine::Instance().Reset();
    engine::Templates::ClearCache();
    RegisterDebugWindow();
    ResourcesMgr::GetInstance()->SetLoadExtraPath("UI/");
    savedLevel = LevelManager::Instance().currLevel();
    DebugWindow::startGame = [this] { starts.push_back(LevelManager::Instance().currLevel()); };
  }
  void TearDown() override {
    // The hook captures this fixture and is static, so it is cleared before the fixture goes.
    DebugWindow::startGame = nullptr;
    LevelManager::Instance().currLevel(savedLevel);
    engine::Engine::Instance().Reset();
  }
  int savedLevel = 1;
  std::vector<int> starts;
};

TEST_F(DebugWindowTest, ButtonsStepTheLevelAndRestartTheGame) {
  LevelManager::Instance().currLevel(5);
  auto w = GameUIManager::GetInstance()->OpenUI<DebugWindow>();
  auto* ctrl = w->Ctrl<DebugCtrl>();
  ASSERT_NE(ctrl, nullptr);
  ASSERT_NE(ctrl->nextLevelBtn, nullptr);
  ASSERT_NE(ctrl->lastLevelBtn, nullptr);
  EXPECT_EQ(w->mSortingLayer, 80);

  ctrl->nextLevelBtn->Click();
  ctrl->nextLevelBtn->Click();
  ctrl->lastLevelBtn->Click();
  // From 5: next gives 6, next gives 7, last gives 6.
  EXPECT_EQ(starts, (std::vector<int>{6, 7, 6}));

  // Level 1 steps back to the last level (the level numbers wrap).
  LevelManager::Instance().currLevel(1);
  ctrl->lastLevelBtn->Click();
  EXPECT_EQ(LevelManager::Instance().currLevel(), LevelManager::MaxLevel);
}

TEST_F(DebugWindowTest, ClosedWindowsButtonsDoNothing) {
  auto w = GameUIManager::GetInstance()->OpenUI<DebugWindow>();
  // A raw pointer, usable after the close because no frame runs before the click.
  engine::Button* next = w->Ctrl<DebugCtrl>()->nextLevelBtn;
  GameUIManager::GetInstance()->CloseUI<DebugWindow>();
  w.reset();  // the window object is gone; the panel lives until the frame ends
  next->Click();
  EXPECT_TRUE(starts.empty());
}

}  // namespace
