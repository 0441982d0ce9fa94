// The board advance: MapMove plus the redraw that ends it, on a full 40-row
// level board with multi-cell blocks, blocks that stay and rotating woods
// that moving blocks jump.
#include <benchmark/benchmark.h>

#include "game/block_manager.h"
#include "game/block_type.h"
#include "game/game_setting.h"
#include "game/map_manager.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/random.h"

namespace {

BlockRows MakeLevel() {
  constexpr int kRows = 40;
  BlockRows rows;
  for (int r = 0; r < kRows; ++r) {
    BlockRow row;
    for (int c = 0; c < 11; ++c) row.push_back(BlockData::Create(r, c));
    rows.push_back(row);
  }
  // The last three rows stay empty so that the advance never ends the game.
  for (int r = 0; r < kRows - 3; ++r) {
    for (int c = 0; c < 11; ++c) {
      const int roll = engine::Random::Range(0, 100);
      int type = roll < 45 ? BlockType::_1_Normal : roll < 50 ? BlockType::Bomb : 0;
      if (roll >= 50 && roll < 53) type = BlockType::_10_CantMove;
      if (roll >= 53 && roll < 56) type = BlockType::ShiZiRotateWood;
      rows[r][c]->Init(type, 1 + engine::Random::Range(0, 80), false);
    }
    if (r % 4 == 1) {
      rows[r][2]->Init(BlockType::Block2x1, 30, false);
      rows[r][3]->Init(0, 0, false);
    }
    if (r % 6 == 3) {
      rows[r][7]->Init(BlockType::Block2x2, 30, false);  // 2 wide, 3 tall
      rows[r][8]->Init(0, 0, false);
      rows[r - 1][7]->Init(0, 0, false);
      rows[r - 2][7]->Init(0, 0, false);
    }
    if (r % 5 == 4) {
      rows[r][9]->Init(BlockType::Block1x3, 30, false);
      rows[r - 1][9]->Init(0, 0, false);
    }
  }
  return rows;
}

void BM_MapMoveAndRedraw(benchmark::State& state) {
  engine::Log::SetEcho(false);
  engine::Engine::Instance().Reset();
  engine::PlayerPrefs::UseMemoryStore();
  engine::Random::InitState(11);
  MapManager::Instance().Init({-5.75f, 5.75f, 10.0f, -8.0f});
  auto* board = engine::GameObject::Create("board")->AddComponent<BlockManager>();
  board->hooks.ballAllCount = [] { return 120; };
  board->CreateMap();
  const BlockRows level = MakeLevel();
  board->SetDrawMap(level);

  for (auto _ : state) {
    state.PauseTiming();
    board->AllBlockDatas = BlockData::DeepClone(level);
    state.ResumeTiming();
    board->MapMove();
    board->MapMoveEnd();  // the delayed second half, run now
    benchmark::DoNotOptimize(board->AllBlockDatas.data());
  }
  if (board->isGameWin || board->currShootRound() == 0) state.SkipWithError("the advance did not run");
  engine::Engine::Instance().Reset();
}
BENCHMARK(BM_MapMoveAndRedraw)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
