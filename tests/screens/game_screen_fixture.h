#pragma once
// The screens fixture plus a fresh engine and game state: shipped assets, the
// 1080 x 1920 reference screen, bounds from the default camera, no level and
// no board geometry yet.
#include "game/game_setting.h"
#include "game/level_manager.h"
#include "game/map_manager.h"
#include "game/turn_state.h"
#include "platform/application.h"
#include "platform/engine.h"
#include "screens_fixture.h"

class GameScreenTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    engine::Engine::Instance().Reset();
    engine::Resources::SetRoot(BV_ASSETS_DIR);
    engine::Screen::SetSize(1080, 1920);
    GameSetting::ResetForTests();
    TurnState::Instance().Reset();
    LevelManager::Instance() = LevelManager();
    MapManager::Instance() = MapManager();
  }
  void TearDown() override {
    engine::Engine::Instance().Reset();
    engine::Resources::ClearOverrides();
    engine::Resources::SetRoot("");
    ScreensTest::TearDown();
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) engine::Engine::Instance().Step(1.0 / 60);
  }
};
