#pragma once
// The board fixture's play field of exactly 1 x 1 cells (bounds -5.75 .. 5.75
// by -8 .. 10) with walls, the ball manager and the input manager added.
// Column 5 is centred on x = 0; visible row r is centred on y = 8.45 - 1.05 r.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board_fixture.h"
#include "game/ball.h"
#include "game/ball_manager.h"
#include "game/block_manager.h"
#include "game/board_pool.h"
#include "game/bound_manager.h"
#include "game/draw_ray.h"
#include "game/game_input_manager.h"
#include "game/game_setting.h"
#include "game/level_manager.h"
#include "game/map_manager.h"
#include "game/turn_state.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/random.h"

namespace ball_test {

constexpr float kLeft = -5.75f, kRight = 5.75f, kTop = 10.0f, kBottom = -8.0f;
constexpr float kR = GameSetting::BallRadius;
constexpr float kLaunchY = kBottom + kR;

class BallTest : public board_test::BoardTest {
 public:
  using BoardTest::board;
  using BoardTest::Cell;
  using BoardTest::Blank;
  using BoardTest::Put;
  using BoardTest::sounds;

  void SetUp() override {
    BoardTest::SetUp();  // fresh scene, settings, board with 12 empty rows
    engine::Random::InitState(11);
    TurnState::Instance().Reset();
    TurnState::Instance().isGameStart = true;
    BallManager::hooks() = {};
    BallManager::hooks().playSound = [this](const std::string& s) { sounds.push_back(s); };
    GameInputManager::SetScreenToWorld([](engine::Vec2 p) { return p; });  // screen = world
    GameInputManager::SetPointerBlocked({});
    GameSetting::SetLeftBound(kLeft);
    GameSetting::SetRightBound(kRight);
    GameSetting::SetTopBound(kTop);
    GameSetting::SetBottomBound(kBottom);
    engine::GameObject::Create("bounds")->AddComponent<BoundManager>()->Init();
    balls = engine::GameObject::Create("balls")->AddComponent<BallManager>();
    balls->ConnectBoard(*board);
    balls->ballStartPos({0, kLaunchY});
    input = engine::GameObject::Create("input")->AddComponent<GameInputManager>();
    flyStateEvents = 0;
    flyToken = GameSetting::BallFlyStateChangeEvent().Subscribe(
        orvia::uiframework::Callback<>(this, "fly", [this] { ++flyStateEvents; }));
    logs.clear();
    logToken = engine::Log::AddListener([this](engine::LogLevel, const std::string& text) { logs.push_back(text); });
  }
  void TearDown() override {
    engine::Log::RemoveListener(logToken);
    if (flyToken) flyToken->Release();
    DrawRay::instance().HideLine();
    BoardTest::TearDown();
    GameInputManager::SetScreenToWorld({});
    BallManager::hooks() = {};
    TurnState::Instance().Reset();
  }

  // Draws the board and brings the colliders up to date.
  void Draw() {
    BoardTest::Draw();
    engine::Physics2D::SyncTransforms();
  }
  Block* View(int r, int c) { return BoardTest::View(r, c); }
  static engine::Vec2 CellCentre(int visibleRow, int column) {
    return MapManager::Instance().GetCellPosition(visibleRow, column).xy();
  }

  // A lone flying ball at `at` moving along `dir` (not part of a volley).
  Ball* FlyingBall(engine::Vec2 at, engine::Vec2 dir, float acce = 0) {
    balls->CreateBall(1);
    Ball* b = balls->AllBallList[0];
    b->transform().position({at.x, at.y, 0});
    b->speedDir(dir);
    b->SetAcceSpeed(acce);
    b->_beginMove = true;
    return b;
  }
  // One fixed step of one ball, outside the frame loop.
  static void Step(Ball* b) {
    engine::Physics2D::SyncTransforms();
    b->FixedUpdate();
  }

  // Frames of 0.02 s (one fixed step each) until `done` or `seconds` passed.
  template <class F>
  bool RunUntil(F done, double seconds) {
    for (double t = 0; t < seconds; t += 0.02) {
      if (done()) return true;
      engine::Engine::Instance().Step(0.02);
    }
    return done();
  }

  // A full gesture on the field: press at the launch point, drag to `aim`, release there.
  void Gesture(engine::Vec2 aim) {
    const engine::Vec2 start = balls->ballStartPos() + engine::Vec2(0, 0.5f);
    input->OnPointerDown(start);
    input->OnDrag(aim);
    input->OnPointerUp(aim);
  }
  static engine::Vec2 AimAt(engine::Vec2 from, float degreesFromUp, float length = 5) {
    const float a = degreesFromUp * engine::kDeg2Rad;
    return from + engine::Vec2(std::sin(a), std::cos(a)) * length;
  }
  bool Logged(const std::string& line) const { return std::count(logs.begin(), logs.end(), line) > 0; }
  int Played(const std::string& s) const { return static_cast<int>(std::count(sounds.begin(), sounds.end(), s)); }

  BallManager* balls = nullptr;
  GameInputManager* input = nullptr;
  std::vector<std::string> logs;
  int flyStateEvents = 0;
  std::shared_ptr<orvia::uiframework::IRelease> flyToken;
  int logToken = 0;
};

}  // namespace ball_test
