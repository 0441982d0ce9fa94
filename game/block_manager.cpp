/*
 * Runs the level board: a grid of records of variable height (AllBlockDatas), whose bottom kRows
 * rows are shown by a fixed grid of pooled views (mapBlocks). CreateMap builds both grids and
 * DrawMap joins them, through the window currBlockDatas, and saves the undo snapshots. A turn goes
 * through MapMove, which works out drops and starts the animation, and then MapMoveEnd, which
 * swaps in the moved records and redraws. Hits arrive at a view, but the life that counts is taken
 * from the board record at the same coordinates, which also lowers the level total that triggers
 * the delayed win check.
 */
#include "game/block_manager.h"

#include <climits>

#include <algorithm>
#include <string>

#include "game/pool_manager.h"
#include "game/game_setting.h"
#include "game/level_manager.h"
#include "game/map_manager.h"
#include "platform/log.h"
#include "platform/random.h"

namespace {

BlockManager* gInstance = nullptr;

bool IsAddBall(int type) { return BlockData::isAddBallType(type); }

BlockRow EmptyRow(int row) {
  BlockRow cells;
  cells.reserve(BlockManager::kColumns);
  for (int c = 0; c < BlockManager::kColumns; ++c) cells.push_back(BlockData::Create(row, c));
  return cells;
}


}  // namespace

BlockManager* BlockManager::Instance() { return gInstance; }

void BlockManager::Awake() { gInstance = this; }

void BlockManager::OnDestroy() {
  // Only the registered manager unregisters itself, so destroying an older one leaves a newer one
  // that has already run Awake in place.
  if (gInstance == this) gInstance = nullptr;
}

// Negative rounds become 0. The change event goes out on each call, even when the value stays the
// same.
void BlockManager::currShootRound(int value) {
  _currShootRound = value < 0 ? 0 : value;
  GameSetting::BallShootRoundChangeEvent().BroadCastEvent();
}

void BlockManager::SubCurrAllLife(int n) {
  // Negating INT_MIN overflows an int, so INT_MAX is used for that one value.
  _currAllLife = SaturatedSum(_currAllLife, n == INT_MIN ? INT_MAX : -n);
  // CreateMap adds up no total for Infinite mode, so this test would pass there on the first hit.
  // The total only triggers the check; CheckGameOver scans the board again before it declares a
  // win.
  if (hooks.GetGameMode() != GameMode::Infinite && _currAllLife <= 0) {
    engine::Log::Info("游戏胜利");
    AddDelayedCall(kWinCheckDelay, [this] { CheckGameOver(true); });
  }
}

void BlockManager::AddDelayedCall(float seconds, std::function<void()> fn) {
  // Finished calls are dropped here, so the list stays short while still holding the handles
  // CancelPending needs.
  pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                [](const board_anim::Tween& t) { return !board_anim::IsPlaying(t); }),
                 pending_.end());
  pending_.push_back(board_anim::DelayedCall(this, seconds, std::move(fn)));
}

// Stops the delayed win checks and the second half of an advance. ClearMap calls this first,
// because such a callback would otherwise run against the next board.
void BlockManager::CancelPending() {
  for (const board_anim::Tween& t : pending_) board_anim::Kill(t);
  pending_.clear();
  board_anim::Kill(moveEnd_);
  moveEnd_ = {};
}

// ------------------------------------------------------------ map lifecycle

void BlockManager::ClearMap() {
  CancelPending();
  needRemoveBlocks.clear();
  ShowWarningMarkers(false);
  for (auto& row : mapBlocks)
    for (Block* view : row) {
      if (!view) continue;
      view->ResetMove();
      // The record's link is cut only if it still names this view; a record since bound to another
      // view keeps that newer link.
      if (view->blockData && view->blockData->block() == view) view->blockData->block(nullptr);
      view->blockData.reset();
      PoolManager::instance().RecyleObj(PoolType::block, view->gameObject());
    }
  mapBlocks.clear();
  ClearRedPacketData();
}

void BlockManager::MakeWarningMarkers() {
  // The markers are built once and kept: ClearMap only hides them, and a later CreateMap finds
  // them here.
  if (blockTipsObj) return;
  engine::GameObject* parent = engine::GameObject::Create("blockTips", gameObject());
  blockTipsObj = parent;
  blockTips.clear();
  const MapManager& map = MapManager::Instance();
  for (int c = 0; c < kColumns; ++c) {
    engine::GameObject* marker = PoolManager::instance().GetObj(PoolType::blockTips);
    marker->SetParent(parent, false);
    marker->transform().localScale(map.GetBlockScale());
    // Row kRows is one past the last view row, so the markers sit just below the visible board.
    marker->transform().localPosition(map.GetCellPosition(kRows, c));
    if (auto* sprite = marker->GetComponent<BlockSprite>()) board_anim::Blink(*sprite, 0.3f);
    blockTips.push_back(marker);
  }
  parent->SetActive(false);
}

void BlockManager::ShowWarningMarkers(bool show) {
  if (engine::GameObject* parent = blockTipsObj.get()) parent->SetActive(show);
}

// Builds the views and the records but does not join them; the views have no record to show until
// DrawMap runs.
void BlockManager::CreateMap() {
  ClearMap();
  isGameWin = false;
  isMove = false;
  GameOverAction = nullptr;
  // Without this reset, an undo in the new level could bring back the board of the previous one.
  lastBlockDatas.reset();
  lastlastBlockDatas.reset();
  // Must come before the records are made, since the first Infinite row is generated for round
  // currShootRound() + 1, which is 1 here.
  currShootRound(0);
  _currAllLife = 0;

  const MapManager& map = MapManager::Instance();
  mapBlocks.assign(kRows, std::vector<Block*>(kColumns, nullptr));
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      engine::GameObject* obj = PoolManager::instance().GetObj(PoolType::block);
      obj->SetParent(gameObject(), false);
      obj->name(std::to_string(r) + ":" + std::to_string(c));
      Block* view = obj->GetComponent<Block>();
      view->SetPosition(map.GetCellPosition(r, c));
      obj->transform().localScale(map.GetBlockScale());
      mapBlocks[r][c] = view;
    }
  MakeWarningMarkers();

  AllBlockDatas.clear();
  if (hooks.GetGameMode() == GameMode::Infinite) {
    AllBlockDatas.push_back(LevelManager::Instance().CreateOneInfiniteRow(currShootRound() + 1));
    for (int r = 1; r < kRows; ++r) AllBlockDatas.push_back(EmptyRow(r));
  } else {
    const LevelData& level = LevelManager::Instance().levelData();
    // A row needs both its types and its lives: 12 type rows with 10 life rows give a board of 10.
    // Within a row, missing columns are read as 0 instead.
    const size_t rows = std::min(level.layer1Data.size(), level.layer2Data.size());
    for (size_t r = 0; r < rows; ++r) {
      BlockRow row;
      row.reserve(kColumns);
      for (int c = 0; c < kColumns; ++c) {
        auto cell = BlockData::Create(static_cast<int>(r), c);
        const auto& types = level.layer1Data[r];
        const auto& lives = level.layer2Data[r];
        cell->Init(c < static_cast<int>(types.size()) ? types[c] : 0, c < static_cast<int>(lives.size()) ? lives[c] : 0,
                   false);
        if (BlockData::isCalcAllLifeBlock(*cell)) _currAllLife = SaturatedSum(_currAllLife, cell->remainLife());
        row.push_back(cell);
      }
      AllBlockDatas.push_back(std::move(row));
    }
  }
  engine::Log::Info("生成地图");
  BlockData::DebugLog(AllBlockDatas, GameSetting::isDebug());
}

// Order matters here: free cells are marked, gifts are placed in them, the window is cut, the
// views are bound, and the snapshot comes last so that it includes the gifts.
void BlockManager::DrawMap(bool needAddProps) {
  const int length = static_cast<int>(AllBlockDatas.size());
  for (BlockRow& row : AllBlockDatas)
    for (BlockDataPtr& cell : row) cell->isHavePlace = cell->blockType() == BlockType::_0_Null;
  // A cell covered by a larger block can have type 0 itself, so the first pass marks it free. This
  // pass takes that back, or a gift could land inside the block.
  for (int r = 0; r < length; ++r)
    for (int c = 0; c < static_cast<int>(AllBlockDatas[r].size()); ++c) {
      const BlockData& cell = *AllBlockDatas[r][c];
      if (!cell.blockOffset || (cell.blockOffset->rowOffset <= 1 && cell.blockOffset->columnOffset <= 1)) continue;
      for (CellPos pos : BlockData::GetCoveredCells(r, c, *cell.blockOffset, length))
        if (pos.column < static_cast<int>(AllBlockDatas[pos.row].size()))
          AllBlockDatas[pos.row][pos.column]->isHavePlace = false;
    }

  currMapRandomBlock = 0;
  needRandomAddBlockData.clear();
  propsRandomBlockData.clear();
  if (needAddProps) PlaceGifts();

  currBlockDatas.assign(kRows, BlockRow());
  for (int r = 0; r < kRows; ++r) {
    // Aligns the bottom of the board with the bottom of the view grid. A board two rows taller
    // than kRows shows board row 2 in view row 0; one two rows shorter gives -2 and -1 for the
    // first two view rows, which get filler records that are not part of AllBlockDatas.
    const int i = length - kRows + r;
    BlockRow& row = currBlockDatas[r];
    row.reserve(kColumns);
    for (int c = 0; c < kColumns; ++c) {
      if (i >= 0 && c < static_cast<int>(AllBlockDatas[i].size()))
        row.push_back(AllBlockDatas[i][c]);
      else
        row.push_back(BlockData::Create(i, c));
    }
  }
  for (int r = 0; r < static_cast<int>(mapBlocks.size()); ++r)
    for (int c = 0; c < static_cast<int>(mapBlocks[r].size()); ++c) {
      Block* view = mapBlocks[r][c];
      if (!view) continue;
      view->Init(currBlockDatas[r][c]);
      // Only gifts placed during this very call get the appear effect; the list was emptied above,
      // so a restored board shows its old gifts without it.
      if (std::find(propsRandomBlockData.begin(), propsRandomBlockData.end(), currBlockDatas[r][c]) !=
          propsRandomBlockData.end())
        BoardHooks::Call(hooks.showPropAppearEffect, view);
    }

  if (lastBlockDatas) {
    // The older snapshot takes the previous one as it is: nothing else holds
    // its records, and it is replaced right below, so a move equals a copy.
    lastlastBlockDatas = std::move(lastBlockDatas);
    // The ball count travels with its board, since BackLastMap restores the two together.
    lastlastBallAllCount = lastBallAllCount;
  }
  // A deep copy, because hits and gifts change the live records in place and would otherwise
  // change the snapshot too.
  lastBlockDatas = GameSetting::DeepCloneBlockDataClass(AllBlockDatas);
  lastBallAllCount = hooks.BallAllCount();
}

// Turns a few free cells within the visible rows into gifts. It relies on the isHavePlace marks
// DrawMap has just set, and leaves its picks in propsRandomBlockData for the appear effect.
void BlockManager::PlaceGifts() {
  if (hooks.GetGameMode() != GameMode::Normal) {
    currMapRandomMaxBlock = 0;
    return;
  }
  currMapRandomMaxBlock = engine::Random::Range(1, 3);
  const int length = static_cast<int>(AllBlockDatas.size());
  lastHaveTypeRow = BlockData::GetLastRowIndexHaveType(AllBlockDatas);
  firstHaveTypeRow = -1;
  if (length >= 2) {
    for (int r = 1; r <= std::min(length - 1, 11) && firstHaveTypeRow < 0; ++r)
      for (int c = 0; c < 10 && c < static_cast<int>(AllBlockDatas[r].size()); ++c) {
        const BlockData& cell = *AllBlockDatas[r][c];
        if (cell.blockType() != BlockType::_0_Null && cell.remainLife() > 0) {
          firstHaveTypeRow = r;
          break;
        }
      }
  }
  // Either bound can be -1. If both are, hi is -1 and no row qualifies, so a board without live
  // blocks gets no gifts; if only the first is, the band has no upper edge and reaches down to the
  // last live row.
  const int lo = std::min(firstHaveTypeRow, lastHaveTypeRow);
  const int hi = std::max(firstHaveTypeRow, lastHaveTypeRow);
  for (int r = 0; r < kRows; ++r) {
    const int i = length - kRows + r;
    // Skips view rows with no board row behind them, the last board row, and rows outside the band
    // of live blocks.
    if (i < 0 || i > length - 2 || i < lo || i > hi) continue;
    for (const BlockDataPtr& cell : AllBlockDatas[i])
      if (cell->isHavePlace) needRandomAddBlockData.push_back(cell);
  }
  int wanted = std::min(currMapRandomMaxBlock, static_cast<int>(needRandomAddBlockData.size()));
  if (wanted <= 0) return;
  std::vector<BlockDataPtr> pool = needRandomAddBlockData;
  int draws = 0;
  for (int k = 0; k < wanted; ++k) {
    // A partial shuffle: slot k is swapped with a slot from k onward, so no cell is picked twice.
    // With A, B, C and a first pick of 2 the pool becomes C, B, A, and the next draw chooses
    // between B and A. The pick is used as an index, so the upper bound has to be exclusive.
    const int pick = engine::Random::Range(k, static_cast<int>(pool.size()));
    std::swap(pool[k], pool[pick]);
    int type = BlockType::_0_Null;
    if (draws < currMapRandomMaxBlock) {
      const int roll = engine::Random::Range(0, 100);
      // The limits are cumulative, so each type's share is the gap to the limit before it: 20, 20,
      // 20, 10, 10 and 20 out of 100. A roll of 65 fails the test for 60, passes the one for 70
      // and gives _22_AddTwoBall.
      type = roll < 20   ? BlockType::_7_HorizontalRay
             : roll < 40 ? BlockType::_8_VerticalRay
             : roll < 60 ? BlockType::_21_AddOneBall
             : roll < 70 ? BlockType::_22_AddTwoBall
             : roll < 80 ? BlockType::_23_AddThreeBall
                         : BlockType::_24_RandomDirBall;
    }
    ++draws;
    // The pool shares its records with AllBlockDatas, so this changes the board itself and nothing
    // has to be copied back.
    pool[k]->Init(type, 0, true);
    engine::Log::Info("随机生成礼物" + std::to_string(type));
    propsRandomBlockData.push_back(pool[k]);
    ++currMapRandomBlock;
  }
}

// Plays on a copy, so the rows passed in stay as they are. No new gifts are drawn, which keeps a
// restored board the same as when it was saved.
void BlockManager::SetDrawMap(const BlockRows& rows) {
  AllBlockDatas = GameSetting::DeepCloneBlockDataClass(rows);
  DrawMap(false);
}

void BlockManager::BackLastMap(bool useLastLast) {
  const std::optional<BlockRows>& snapshot = useLastLast ? lastlastBlockDatas : lastBlockDatas;
  if (!snapshot) {
    engine::Log::Warning("BackLastMap: no saved board to go back to");
    return;
  }
  const BlockRows saved = *snapshot;  // DrawMap below replaces the snapshots
  // Read before SetDrawMap, because DrawMap overwrites both saved ball counts along with the
  // snapshots.
  const int balls = useLastLast ? lastlastBallAllCount : lastBallAllCount;
  BoardHooks::Call(hooks.backLaunchPoint);
  BoardHooks::Call(hooks.backToRoundStartScore);
  BoardHooks::Call(hooks.stopAllBall);
  // Everything on the one-turn list was used in the turn being undone.
  needRemoveBlocks.clear();
  SetDrawMap(saved);
  // The level total follows the restored board, not the hits being undone.
  _currAllLife = 0;
  for (const BlockRow& row : AllBlockDatas)
    for (const BlockDataPtr& cell : row)
      if (BlockData::isCalcAllLifeBlock(*cell)) _currAllLife = SaturatedSum(_currAllLife, cell->remainLife());
  if (balls > 0) {
    BoardHooks::Call(hooks.createBall, balls);
    // DrawMap stored the ball count before createBall ran. The restored count replaces it, so a
    // second undo asks for the same number of balls.
    lastBallAllCount = balls;
  } else {
    // Taken before the balls of this game existed; keep the balls there are.
    engine::Log::Warning("BackLastMap: the saved board has no ball count; balls kept");
  }
}

// --------------------------------------------------------------- the advance

namespace {
// A block whose life is gone (not one that never had any: rays, add-ball and
// random-direction cells, the undamageable obstacles), or an add-ball cell a
// ball has already collected (its life below zero: it is hidden, but its
// record stays). It holds nothing up and makes room like an empty cell;
// otherwise what rests on a destroyed block that stays, on collected gifts
// piled on the dead block, or on one standing on something that stays, would
// hang in the air above an empty-looking cell for good (off the screen, the
// level could never be won).
bool IsWreck(const BlockData& cell) {
  // An add-ball cell at exactly 0 is still waiting to be collected, so unlike other blocks it
  // becomes a wreck only below 0.
  if (BlockData::isAddBallType(cell.blockType())) return cell.remainLife() < 0;
  return cell.blockType() != BlockType::_0_Null && cell.remainLife() <= 0 && BlockData::BlockCanReflect(cell) &&
         !BlockData::isAllLifeBlock(cell) && cell.blockType() != BlockType::_24_RandomDirBall;
}
}  // namespace

// Sets lastMove, the number of rows each cell drops, where 0 means it stays. Rows are taken from
// the bottom up because a cell's answer depends on the finished answer of what lies beneath it.
// Nothing is moved here; MapMove acts on the values. The links must be current, so
// LinkMultiCellBlocks has to run first.
void BlockManager::ComputeMoves(BlockRows& rows) {
  const int length = static_cast<int>(rows.size());
  auto below = [&rows, length](int r, int c) -> BlockData* {
    if (r + 1 >= length || c >= static_cast<int>(rows[r + 1].size())) return nullptr;
    return rows[r + 1][c].get();
  };
  for (int r = length - 1; r >= 0; --r) {
    for (int c = 0; c < static_cast<int>(rows[r].size()); ++c) {
      BlockData& cell = *rows[r][c];
      // Comes before the other tests so that a destroyed block of a type that cannot move still
      // makes room.
      if (IsWreck(cell)) {
        cell.lastMove = 1;
      } else if (!BlockData::BlockCanMove(cell)) {
        cell.lastMove = 0;
      } else if (BlockDataPtr anchor = cell.parentBlockData()) {
        // The anchor's value is already final: covered cells lie to its right or above it, and the
        // scan runs left to right and bottom to top.
        cell.lastMove = anchor->lastMove;
      } else if (cell.SubBlockData) {
        // A block moves only if every cell under its bottom row makes room.
        int move = 1;
        // rowOffset is read as the block's width in columns.
        const int width = cell.blockOffset ? cell.blockOffset->rowOffset : 1;
        for (int k = 0; k < width && c + k < static_cast<int>(rows[r].size()); ++k) {
          const BlockData* under = below(r, c + k);
          // With no row beneath it a block with a covered list stays, while a single cell in the
          // last row gets a move of 1 further down.
          if (!under || under->lastMove == 0) {
            move = 0;
            break;
          }
        }
        cell.lastMove = move;
      } else if (cell.blockType() == BlockType::_0_Null) {
        cell.lastMove = 1;
      } else if (const BlockData* under = below(r, c); !under) {
        cell.lastMove = 1;
      } else if (BlockData::BlockCanMove(*under)) {
        // The cell below may itself drop several rows by passing over skipped cells; this one
        // still follows by only one.
        cell.lastMove = under->lastMove == 0 ? 0 : 1;
      } else if (!BlockData::isCanMoveSkipBlock(*under)) {
        // A cell that cannot move has 1 if it is a wreck and 0 if it is an obstacle, so its value
        // is also the answer for what rests on it.
        cell.lastMove = under->lastMove;
      } else {
        // Looks past the run of skipped cells for a landing row. From row 3 with rows 4 and 5
        // skipped, k ends at 6: the cell drops 3 rows if row 6 makes room and stays if it does
        // not.
        int k = r + 1;
        while (k < length && c < static_cast<int>(rows[k].size()) && BlockData::isCanMoveSkipBlock(*rows[k][c])) ++k;
        // The skipped cells reach the end of the board, so the drop leads to row k, just outside
        // it. MapMove makes no clone for such a target and the block leaves the board.
        if (k >= length || c >= static_cast<int>(rows[k].size()))
          cell.lastMove = (k - (r + 1)) + 1;
        else
          cell.lastMove = rows[k][c]->lastMove > 0 ? k - r : 0;
      }
    }
  }
}

// First half of a turn: checks for the end of the game, empties used-up cells, and prepares each
// cell's successor while the views still show the old records. MapMoveEnd does the swap once the
// animation has had its time.
void BlockManager::MapMove() {
  // A turn ending while the last advance is still under way finishes that one first.
  if (isMoveEndPending()) MapMoveEnd();
  if (CheckGameOver(false)) return;
  isMove = true;
  // Raised before the advance, because MapMoveEnd generates the next Infinite row from this
  // number.
  currShootRound(currShootRound() + 1);

  for (auto it = needRemoveBlocks.rbegin(); it != needRemoveBlocks.rend(); ++it) {
    const BlockData& record = **it;
    const int r = record.rowIndex(), c = record.columnIndex();
    if (r >= 0 && r < static_cast<int>(AllBlockDatas.size()) && c >= 0 &&
        c < static_cast<int>(AllBlockDatas[r].size())) {
      // The listed record only supplies a position; what gets emptied is the record now on the
      // board there, since advances and undos replace records with clones.
      BlockData& cell = *AllBlockDatas[r][c];
      cell.blockType(BlockType::_0_Null);
      cell.Clear();
      cell.remainLife(0);
    }
    engine::Log::Info("需要被移除的坐标" + std::to_string(r) + ":" + std::to_string(c));
  }
  needRemoveBlocks.clear();

  // Clones share their links with the records they came from, so after an advance or undo these
  // can point at records no longer on the board. ComputeMoves reads the drop of a covered cell
  // through them, so they are rebuilt first, after the removals.
  BlockData::LinkMultiCellBlocks(AllBlockDatas);

  const bool debug = GameSetting::isDebug();
  engine::Log::Info("标记砖块移动步数");
  BlockData::DebugLog(AllBlockDatas, debug);
  ComputeMoves(AllBlockDatas);
  BlockData::DebugLog(AllBlockDatas, debug);

  const int length = static_cast<int>(AllBlockDatas.size());
  // The last row is left out, as it has no row to drop into. Going from top to bottom matters: an
  // empty cell above a block that stays first stores its clone there, and the block's own self
  // link then replaces it.
  for (int r = 0; r <= length - 2; ++r)
    for (int c = 0; c < static_cast<int>(AllBlockDatas[r].size()); ++c) {
      const BlockDataPtr& cell = AllBlockDatas[r][c];
      const int m = cell->lastMove;
      if (m > 0) {
        // The target holds the clone that will take its place. A cell in row 3 with a drop of 1
        // leaves a clone numbered row 4 as the successor of the record in row 4.
        const int t = r + m;
        if (t < length && c < static_cast<int>(AllBlockDatas[t].size()))
          AllBlockDatas[t][c]->nextMoveBlockData(BlockData::Clone(*cell, t, c));
      } else {
        cell->nextMoveBlockData(cell);
      }
    }
  // Places that nothing moved into get a fresh empty cell, such as a row 0 cell whose block has
  // dropped. Without one, MapMoveEnd would log an error and leave the old record there, showing
  // the block twice.
  for (int r = 0; r <= length - 2; ++r)
    for (int c = 0; c < static_cast<int>(AllBlockDatas[r].size()); ++c)
      if (!AllBlockDatas[r][c]->nextMoveBlockData())
        AllBlockDatas[r][c]->nextMoveBlockData(BlockData::Create(r, c));

  for (auto& row : mapBlocks)
    for (Block* view : row)
      if (view && view->blockData) view->VerticalMove(view->blockData->lastMove, GameSetting::BlockMoveStepAnimDuration);

  board_anim::Kill(moveEnd_);
  moveEnd_ = board_anim::DelayedCall(this, kMoveSecondHalfDelay, [this] { MapMoveEnd(); });
}

// Second half of the advance. It runs from the timer or directly from MapMove when a new turn
// comes early, so it first kills the timer to avoid running twice.
void BlockManager::MapMoveEnd() {
  board_anim::Kill(moveEnd_);
  moveEnd_ = {};
  for (auto& row : mapBlocks)
    for (Block* view : row)
      if (view) view->ResetMove();

  for (BlockRow& row : AllBlockDatas)
    for (BlockDataPtr& cell : row) {
      // Held in a local because the assignment below can free the old record, and with it the link
      // that kept the successor alive.
      BlockDataPtr next = cell->nextMoveBlockData();
      if (!next) {
        engine::Log::Error("刷新移动砖块数据报空");
        continue;
      }
      cell = next;
      // Clears the links for the next turn; MapMove takes a leftover successor to mean that the
      // place is already filled.
      cell->nextMoveBlockData(nullptr);
      cell->lastMove = 0;
    }
  TriggerDUserRedPacket();
  // The round was raised in MapMove, so the first advance generates row 2, following the row 1
  // made by CreateMap. The new row has to be in place before DrawMap binds and saves the board.
  if (hooks.GetGameMode() == GameMode::Infinite && !AllBlockDatas.empty())
    AllBlockDatas[0] = LevelManager::Instance().CreateOneInfiniteRow(currShootRound() + 1);
  DrawMap(true);
  if (CheckGameWarning(true)) {
    GameSetting::BlockWarningEvent().BroadCastEvent();
    hooks.PlaySound("timeWarn");
  } else if (hooks.checkRedPacket) {
    hooks.checkRedPacket();
    LevelManager& levels = LevelManager::Instance();
    levels.LevelRedPacket(levels.LevelRedPacket() + 1);
  }
  isMove = false;
}

// ---------------------------------------------------------------- game over

bool BlockManager::RowHasLife(int row, int minLife) const {
  // Rows outside the board count as lifeless, so callers can pass last - 1 on a board of one row
  // or none.
  if (row < 0 || row >= static_cast<int>(AllBlockDatas.size())) return false;
  for (const BlockDataPtr& cell : AllBlockDatas[row])
    if (cell->remainLife() >= minLife) return true;
  return false;
}

// Answers true when the game is over, which makes MapMove stop before anything advances. A win is
// tested before a loss, so a board that meets both conditions is won.
bool BlockManager::CheckGameOver(bool isBeforeMove) {
  if (isGameWin) return true;
  std::function<void()> handler;
  if (CheckGameWin())
    handler = [this] { GameWinAction(); };
  else if (CheckGameLose(isBeforeMove))
    handler = [this] { GameLoseAction(); };
  else {
    CheckGameWarning(isBeforeMove);
    return false;
  }
  // The handler runs below and also stays stored, so ExecuteGameOverAction can run it one more
  // time.
  GameOverAction = handler;
  BoardHooks::Call(hooks.setGameStart, false);
  BoardHooks::Call(hooks.hideAimLine);
  BoardHooks::Call(hooks.stopAllBall);
  GameSetting::BallFlyStateChangeEvent().BroadCastEvent();
  handler();
  return true;
}

void BlockManager::ExecuteGameOverAction() {
  if (!GameOverAction) return;
  // Moved out and cleared before the call, so the action can store a new one, or lead back here,
  // without being run again.
  std::function<void()> action = std::move(GameOverAction);
  GameOverAction = nullptr;
  action();
}

// Judges by the records, not by the running total. Add-ball cells and all-life blocks may remain,
// and a board with no rows counts as won.
bool BlockManager::CheckGameWin() const {
  if (hooks.GetGameMode() == GameMode::Infinite) return false;
  for (const BlockRow& row : AllBlockDatas)
    for (const BlockDataPtr& cell : row)
      if (cell->remainLife() > 0 && !IsAddBall(cell->blockType()) && !BlockData::isAllLifeBlock(*cell)) return false;
  return true;
}

bool BlockManager::CheckGameLose(bool isBeforeMove) const {
  const bool hundred = hooks.GetGameMode() == GameMode::Hundred;
  // Hundred mode lasts one round. The first MapMove asks with false while the round is still 0, so
  // a board not yet won is lost there; the delayed check asks with true and loses once the round
  // is above 0.
  if (isBeforeMove) return hundred && _currShootRound > 0;
  if (hundred && _currShootRound == 0) return true;
  if (AllBlockDatas.empty()) return false;
  // In the other modes life in the last row loses, whatever the type of the cell.
  for (const BlockDataPtr& cell : AllBlockDatas.back())
    if (cell->remainLife() > 0) {
      engine::Log::Info(std::to_string(cell->columnIndex()) + "???" + std::to_string(cell->remainLife()));
      return true;
    }
  return false;
}

bool BlockManager::CheckGameWarning(bool isBeforeMove) {
  const int last = static_cast<int>(AllBlockDatas.size()) - 1;
  // With false the row above the last counts too, because the coming advance can carry it into the
  // last row. The markers are switched off again when neither row is in danger.
  const bool danger = RowHasLife(last, 1) || (!isBeforeMove && RowHasLife(last - 1, 1));
  ShowWarningMarkers(danger);
  return danger;
}

void BlockManager::GameWinAction() {
  engine::Log::Info("游戏胜利" + std::to_string(_currAllLife));
  if (_currAllLife > 0) BlockData::DebugLog(AllBlockDatas, GameSetting::isDebug());
  isGameWin = true;
  if (hooks.GetGameMode() == GameMode::Normal) {
    const int maxLevel = hooks.PlayerMaxLevel();
    // Only beating the highest level reached opens the next one: with a maximum of 12, winning
    // level 12 raises it to 13, while replaying level 5 changes nothing.
    const bool isNew = maxLevel == LevelManager::Instance().currLevel();
    BoardHooks::Call(hooks.setPlayerNewBreakLevel, isNew);
    if (isNew) BoardHooks::Call(hooks.setPlayerMaxLevel, maxLevel + 1);
    BoardHooks::Call(hooks.levelOver, true);
    BoardHooks::Call(hooks.openWindow, std::string("GameWinWindow"));
  } else {
    // Outside Normal mode both results open the same window, and levelOver carries which one it
    // was.
    BoardHooks::Call(hooks.levelOver, true);
    BoardHooks::Call(hooks.openWindow, std::string("GameLoseWindow"));
  }
}

void BlockManager::GameLoseAction() {
  engine::Log::Info("游戏失败");
  BoardHooks::Call(hooks.levelOver, false);
  BoardHooks::Call(hooks.openWindow,
                   std::string(hooks.GetGameMode() == GameMode::Normal ? "LoseChanceWindow" : "GameLoseWindow"));
}

// ------------------------------------------------------------------- damage

Block* BlockManager::ViewOf(const BlockData& record) const {
  // Gives null when the record has no view, or when its view is not a Block.
  return dynamic_cast<Block*>(record.block());
}

void BlockManager::SubBlockLife(Block* view, int n) {
  if (!view || !view->blockData || view->blockData->remainLife() <= 0) return;
  // This copy keeps the record alive through the hit, even if the view lets go of it in
  // view->SubLife.
  const BlockDataPtr record = view->blockData;
  if (!view->SubLife(n)) return;
  SubLife(*record, n);
  view->AddScore();
}

// Finds the board record by coordinates. The range test also drops hits on the filler records of a
// short board, whose row is negative.
void BlockManager::SubLife(BlockData& record, int n) {
  const int r = record.rowIndex(), c = record.columnIndex();
  if (r < 0 || r >= static_cast<int>(AllBlockDatas.size()) || c < 0 ||
      c >= static_cast<int>(AllBlockDatas[r].size()))
    return;
  BlockData& cell = *AllBlockDatas[r][c];
  // The total is lowered by the damage applied, not by n: a hit of 5 on a block with 3 left takes
  // 3 off the total.
  const int damage = cell.SubLife(n);
  if (damage != 0 && BlockData::isCalcAllLifeBlock(cell)) SubCurrAllLife(damage);
  // The view drew its colour before the record changed; draw it again.
  if (Block* view = ViewOf(cell)) {
    view->RefreshOutLine();
    if (view->lifeText) view->RefreshColor();
  }
}

// The row is a board row taken from the records, not an index into mapBlocks; the two differ when
// the board is taller than the view grid.
void BlockManager::SubOneRowLife(int row, int n) {
  for (auto& viewRow : mapBlocks)
    for (Block* view : viewRow)
      if (view && view->blockData && view->blockData->rowIndex() == row) SubBlockLife(view, n);
}

void BlockManager::SubOneColumnLife(int column, int n) {
  for (auto& viewRow : mapBlocks)
    for (Block* view : viewRow)
      if (view && view->blockData && view->blockData->columnIndex() == column) SubBlockLife(view, n);
}

void BlockManager::SubOneBombLife(int row, int column) {
  engine::Log::Info("SubOneBombLife row" + std::to_string(row) + ": column " + std::to_string(column));
  const int radius = GameSetting::BombBlockRadius;
  for (auto& viewRow : mapBlocks)
    for (Block* view : viewRow) {
      if (!view || !view->blockData) continue;
      const int r = view->blockData->rowIndex(), c = view->blockData->columnIndex();
      // The blast is a square, not a circle: a radius of 1 reaches the 3 x 3 cells around the
      // centre, corners included.
      if (std::abs(r - row) > radius || std::abs(c - column) > radius) continue;
      SubBlockLife(view, GameSetting::BombBlockSubLife);
      if (view->blockData && view->blockData->blockType() != BlockType::_0_Null)
        engine::Log::Info("SubOneBombLife" + std::to_string(r) + ":" + std::to_string(c));
    }
}

void BlockManager::SubAllBlocksLife(int n) {
  for (auto& viewRow : mapBlocks)
    for (Block* view : viewRow) SubBlockLife(view, n);
}

// Here the row is a view row, unlike in SubOneRowLife, and negative values count from the end, so
// -1 is the bottom visible row. Each block is hit for exactly the life it has left.
void BlockManager::SubOneRowAllLife(int row) {
  const int r = row < 0 ? kRows + row : row;
  if (r < 0 || r >= static_cast<int>(mapBlocks.size())) return;
  for (Block* view : mapBlocks[r])
    if (view && view->blockData) SubBlockLife(view, view->blockData->remainLife());
}

void BlockManager::SubLastRowAllLife() {
  // Searching currBlockDatas gives an index that fits mapBlocks; one found in AllBlockDatas would
  // be off by the hidden rows.
  const int r = BlockData::GetLastRowIndexHaveType(currBlockDatas);
  if (r >= 0) SubOneRowAllLife(r);
}

std::optional<float> BlockManager::GetLastRowYPos() const {
  const int r = BlockData::GetLastRowIndexHaveType(currBlockDatas);
  if (r < 0 || r >= static_cast<int>(mapBlocks.size()) || mapBlocks[r].empty() || !mapBlocks[r][0])
    return std::nullopt;
  return mapBlocks[r][0]->transform().position().y;
}

// Inserts an empty row below the given one, with negative rows counted from the end. The views
// keep their old records until the next DrawMap.
void BlockManager::AddOneNullRow(int row) {
  const int length = static_cast<int>(AllBlockDatas.size());
  const int at = row < 0 ? row + length : row;
  if (at < 0 || at >= length) {
    engine::Log::Error("AddOneNullRow: row " + std::to_string(row) + " outside a board of " +
                       std::to_string(length) + " rows");
    return;
  }
  BlockRows grown;
  grown.reserve(length + 1);
  for (int r = 0; r <= length; ++r) {
    if (r == at + 1) {
      grown.push_back(EmptyRow(r));
      continue;
    }
    // With 5 rows and at = 2, rows 0 to 2 keep their place, row 3 is new, and the old rows 3 and 4
    // become 4 and 5. The clones take the new row number, which hits and removals use to find a
    // record.
    const BlockRow& source = AllBlockDatas[r <= at ? r : r - 1];
    BlockRow copy;
    copy.reserve(source.size());
    for (int c = 0; c < static_cast<int>(source.size()); ++c) copy.push_back(BlockData::Clone(*source[c], r, c));
    grown.push_back(std::move(copy));
  }
  AllBlockDatas = GameSetting::DeepCloneBlockDataClass(grown);
  BlockData::DebugLog(AllBlockDatas, GameSetting::isDebug());
}

void BlockManager::AddOneRoundNeedClearBlock(const BlockDataPtr& record) {
  if (!record) return;
  // Compares pointers, so a record hit several times in one turn is listed once.
  if (std::find(needRemoveBlocks.begin(), needRemoveBlocks.end(), record) == needRemoveBlocks.end())
    needRemoveBlocks.push_back(record);
}

// Lists the visible blocks that still have life to lose, leaving out the type passed in as well as
// add-ball cells and all-life blocks.
std::vector<Block*> BlockManager::GetHaveLifeBlock(int subBlockType) const {
  std::vector<Block*> out;
  for (const auto& viewRow : mapBlocks)
    for (Block* view : viewRow) {
      if (!view || !view->blockData) continue;
      const BlockData& cell = *view->blockData;
      const int type = cell.blockType();
      if (type == BlockType::_0_Null || IsAddBall(type) || type == subBlockType) continue;
      if (BlockData::isAllLifeBlock(cell) || cell.remainLife() <= 0) continue;
      out.push_back(view);
    }
  return out;
}

void BlockManager::HideBlock(Block* view) {
  if (!view) return;
  view->gameObject()->SetActive(false);
  if (view->blockData) view->blockData->Clear();
}

// Only makes the object visible again; the record that HideBlock cleared is not restored.
void BlockManager::ShowBlock(Block* view) {
  if (view) view->gameObject()->SetActive(true);
}

// --------------------------------------------------------------- red packet

void BlockManager::TriggerDUserRedPacket() {
  if (!isHaveRedPacket) return;
  BoardHooks::Call(hooks.resetRedPacketShootCount);
  ClearRedPacketData();
}

void BlockManager::ClearRedPacketData() {
  currHaveRedPacketBlock.reset();
  // The count starts over with each packet used or map cleared; MapMoveEnd raises it after an
  // advance that brings no warning.
  LevelManager::Instance().LevelRedPacket(0);
  isHaveRedPacket = false;
}
