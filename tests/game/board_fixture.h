/*
 * Provides the shared test bed for board tests: it resets the global game state, builds a
 * BlockManager on a new scene, and swaps its outside calls for recorders. SetUp leaves an empty
 * board of 12 rows and 11 columns with a life total of zero. A test then fills cells with Put,
 * calls Draw to create the views, acts on the board, and reads the recorded strings, sounds,
 * scores and balls. The global singletons are shared between tests, which is why the reset runs
 * before and after each one.
 */
#pragma once
// A board on a fresh scene with every outside call recorded: tests lay out
// cells with Put, draw, and assert on the recorded calls.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "config/config_manager.h"
#include "game/block_manager.h"
#include "game/game_setting.h"
#include "game/level_manager.h"
#include "game/map_manager.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/random.h"

namespace board_test {

// Balls are only compared by the board, never touched.
inline Ball* FakeBall(int i) { return reinterpret_cast<Ball*>(static_cast<uintptr_t>(0x1000 + 16 * i)); }

// A fresh scene, memory preferences, default settings and configuration.
inline void ResetGameState() {
  engine::Log::SetEcho(false);
  engine::Engine::Instance().Reset();
  // Preferences go to memory, so tests neither read nor leave behind values in the real store.
  engine::PlayerPrefs::UseMemoryStore();
  GameSetting::ResetForTests();
  ConfigManager<BrickConfig>::Instance().Reset();
}

class BoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGameState();
    // A constant seed makes random choices on the board repeat from run to run.
    engine::Random::InitState(7);
    Block::ResetBlackHoleOut();
    MapManager::Instance().Init({-5.75f, 5.75f, 10.0f, -8.0f});  // cells of exactly 1 x 1
    // ResetGameState does not touch the level manager, so a red packet value from an earlier test
    // is cleared here.
    LevelManager::Instance().LevelRedPacket(0);
    board = engine::GameObject::Create("board")->AddComponent<BlockManager>();
    // The recorders go in before CreateMap, so calls made while the map is built already reach
    // them.
    Record(board->hooks);
    board->CreateMap();
    // Adding the negated total brings the counter to zero, so that Put starts counting from
    // nothing.
    board->AddCurrAllLife(-board->currAllLife());
    Blank(12);
  }
  // The hooks capture this fixture, so the scene holding the board is dropped while the fixture
  // still exists.
  void TearDown() override { ResetGameState(); }

  // Hooks that answer questions read the fixture's fields at call time, so a test may change mode,
  // paused or ballCount midway. Commands are logged as text with the argument after a colon, for
  // example "createBall:3" or "levelOver:1".
  void Record(BoardHooks& h) {
    h.gameMode = [this] { return mode; };
    h.setGameStart = [this](bool on) { calls.push_back(std::string("setGameStart:") + (on ? "1" : "0")); };
    h.isPause = [this] { return paused; };
    h.hideAimLine = [this] { calls.push_back("hideAimLine"); };
    h.stopAllBall = [this] { calls.push_back("stopAllBall"); };
    h.ballAllCount = [this] { return ballCount; };
    h.addFlyBall = [this](Block* b, Ball* ball) {
      calls.push_back("addFlyBall:" + std::to_string(b->blockData->blockType()));
      flyBalls.push_back(ball);
    };
    h.resetRedPacketShootCount = [this] { calls.push_back("resetRedPacketShootCount"); };
    h.backLaunchPoint = [this] { calls.push_back("backLaunchPoint"); };
    h.createBall = [this](int n) { calls.push_back("createBall:" + std::to_string(n)); };
    h.addScore = [this](engine::Vec2 p) { scores.push_back(p); };
    h.addDiamond = [this](Block*) { calls.push_back("addDiamond"); };
    h.addRedPacket = [this](Block*) { calls.push_back("addRedPacket"); };
    h.backToRoundStartScore = [this] { calls.push_back("backToRoundStartScore"); };
    h.levelOver = [this](bool win) { calls.push_back(std::string("levelOver:") + (win ? "1" : "0")); };
    h.setPlayerNewBreakLevel = [this](bool n) { calls.push_back(std::string("newBreak:") + (n ? "1" : "0")); };
    h.playerMaxLevel = [this] { return maxLevel; };
    h.setPlayerMaxLevel = [this](int v) { calls.push_back("setPlayerMaxLevel:" + std::to_string(v)); };
    h.openWindow = [this](const std::string& w) { calls.push_back("open:" + w); };
    h.playSound = [this](const std::string& s) { sounds.push_back(s); };
  }

  // An empty level board of `rows` rows, drawn.
  void Blank(int rows) {
    board->AllBlockDatas.clear();
    for (int r = 0; r < rows; ++r) {
      BlockRow row;
      for (int c = 0; c < 11; ++c) row.push_back(BlockData::Create(r, c));
      board->AllBlockDatas.push_back(row);
    }
  }
  // Sets a cell (before Draw) and adds its counted life to the level total.
  void Put(int r, int c, int type, int life = 5) {
    // Init comes first because the type may change the life: type 2 with life 5 adds 10 to the
    // total, while a type that is not counted adds nothing. Use one Put per cell, since a second
    // one adds its life without taking the first off.
    board->AllBlockDatas[r][c]->Init(type, life, false);
    if (BlockData::isCalcAllLifeBlock(*board->AllBlockDatas[r][c]))
      board->AddCurrAllLife(board->AllBlockDatas[r][c]->remainLife());
  }
  void Draw() { board->DrawMap(false); }
  BlockData& Cell(int r, int c) { return *board->AllBlockDatas[r][c]; }
  // May exceed the 12 rows that have views. View subtracts Rows() - 12, so with 15 rows level row
  // 3 is view row 0, and a smaller r would index before the start.
  int Rows() const { return static_cast<int>(board->AllBlockDatas.size()); }
  // The view showing level-board row r (the board must be drawn).
  Block* View(int r, int c) { return board->mapBlocks[r - (Rows() - 12)][c]; }
  // Compares the whole string, argument included: "levelOver" alone does not match "levelOver:1".
  bool Called(const std::string& call) const {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }
  int Count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
  // Advances game time in steps of 0.02 seconds, so checks near a deadline need at least that much
  // slack.
  void Frames(double seconds) { engine::Engine::Instance().Advance(seconds, 0.02); }

  BlockManager* board = nullptr;
  GameMode mode = GameMode::Normal;
  bool paused = false;
  int ballCount = 30;
  int maxLevel = 1;
  std::vector<std::string> calls;
  std::vector<std::string> sounds;
  std::vector<engine::Vec2> scores;
  // Pointers handed to addFlyBall, in call order. They may come from FakeBall, so compare them but
  // do not dereference them.
  std::vector<Ball*> flyBalls;
};

}  // namespace board_test
