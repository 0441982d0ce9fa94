// One fixed step of 200 flying balls under a full 12 x 11 board of blocks
// that never break: every ball sweeps, most bounce off walls and blocks.
// The sweep's broad phase is the physics grid at the board's cell pitch.
#include <benchmark/benchmark.h>

#include <cmath>

#include "game/ball.h"
#include "game/ball_manager.h"
#include "game/block_manager.h"
#include "game/block_type.h"
#include "game/bound_manager.h"
#include "game/game_setting.h"
#include "game/map_manager.h"
#include "game/turn_state.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/random.h"

namespace {

constexpr int kBalls = 200;

struct Field {
  BlockManager* board = nullptr;
  BallManager* balls = nullptr;
};

Field MakeField() {
  engine::Log::SetEcho(false);
  engine::Log::SetEnabled(false);
  engine::Engine::Instance().Reset();
  engine::PlayerPrefs::UseMemoryStore();
  engine::Random::InitState(5);
  TurnState::Instance().Reset();
  TurnState::Instance().isGameStart = true;
  GameSetting::ResetForTests();
  GameSetting::SetLeftBound(-5.75f);
  GameSetting::SetRightBound(5.75f);
  GameSetting::SetTopBound(10);
  GameSetting::SetBottomBound(-8);
  MapManager::Instance().Init({-5.75f, 5.75f, 10, -8});
  engine::GameObject::Create("bounds")->AddComponent<BoundManager>()->Init();
  Field f;
  f.board = engine::GameObject::Create("board")->AddComponent<BlockManager>();
  f.board->CreateMap();
  f.board->AllBlockDatas.clear();
  for (int r = 0; r < 12; ++r) {
    BlockRow row;
    for (int c = 0; c < 11; ++c) {
      row.push_back(BlockData::Create(r, c));
      row.back()->Init(BlockType::_1_Normal, 1000000000, false);
    }
    f.board->AllBlockDatas.push_back(row);
  }
  f.board->AddCurrAllLife(1000000000);  // the level is never won
  f.board->DrawMap(false);
  f.balls = engine::GameObject::Create("balls")->AddComponent<BallManager>();
  f.balls->ballStartPos({0, -8 + GameSetting::BallRadius});
  f.balls->Init();  // wires the board and sets the physics cell size
  f.balls->CreateBall(kBalls);
  engine::Physics2D::SyncTransforms();
  return f;
}

// Ball i flies from a spread of points below the board in a spread of directions.
void Launch(Ball* b, int i, float acce) {
  const float x = -5.4f + 10.8f * static_cast<float>(i % 20) / 19.0f;
  const float y = -7.5f + 3.4f * static_cast<float>(i / 20) / 9.0f;
  const float a = (-80.0f + 160.0f * engine::Random::Value()) * engine::kDeg2Rad;
  b->transform().position({x, y, 0});
  b->speedDir({std::sin(a), std::cos(a)});
  b->SetAcceSpeed(acce);
  b->_beginMove = true;
  b->isBottomMove = false;
  b->_leaveGround = true;
}

void BM_FixedStep200Balls(benchmark::State& state) {
  Field f = MakeField();
  const float acce = static_cast<float>(state.range(0));
  for (int i = 0; i < kBalls; ++i) Launch(f.balls->AllBallList[static_cast<size_t>(i)], i, acce);
  for (auto _ : state) {
    for (Ball* b : f.balls->AllBallList) b->FixedUpdate();
    state.PauseTiming();
    for (int i = 0; i < kBalls; ++i) {
      Ball* b = f.balls->AllBallList[static_cast<size_t>(i)];
      if (!b->_beginMove) Launch(b, i, acce);
    }
    state.ResumeTiming();
  }
  state.counters["balls"] = kBalls;
  engine::Engine::Instance().Reset();
}
// Base speed, and after 40 speed-ups (two minutes of one volley).
BENCHMARK(BM_FixedStep200Balls)->Arg(0)->Arg(160)->Unit(benchmark::kMicrosecond);

// A whole 0.02 s frame: collider sync, the balls' fixed step, the hit
// flashes and every other component's update.
void BM_Frame200Balls(benchmark::State& state) {
  Field f = MakeField();
  for (int i = 0; i < kBalls; ++i) Launch(f.balls->AllBallList[static_cast<size_t>(i)], i, 0);
  for (auto _ : state) {
    engine::Engine::Instance().Step(0.02);
    state.PauseTiming();
    for (int i = 0; i < kBalls; ++i) {
      Ball* b = f.balls->AllBallList[static_cast<size_t>(i)];
      if (!b->_beginMove) Launch(b, i, 0);
    }
    state.ResumeTiming();
  }
  engine::Engine::Instance().Reset();
}
BENCHMARK(BM_Frame200Balls)->Unit(benchmark::kMicrosecond);

}  // namespace
