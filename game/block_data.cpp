/*
 * Holds the state of a board cell: type, full and remaining life, extent, gift flag and the links
 * to its view, its next place and its multi-cell neighbours. Init sets life by the type's rule,
 * and SubLife lowers it and starts the view's destroy action. Clones copy the state but keep
 * linking to the source's records, so LinkMultiCellBlocks has to run on a cloned grid before its
 * parent and covered-cell links refer to its own cells. Type questions are answered from the
 * BlockType traits or from short type lists here.
 */
#include "game/block_data.h"

#include <climits>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "platform/log.h"

BlockData::BlockData(int row, int column)
    : blockOffset(std::make_shared<BlockOffset>()), _rowIndex(row), _columnIndex(column) {}

void BlockData::Init(int type, int allLife, bool isGift) {
  _blockType = type;
  // A fresh extent each time: clones share the old one, and changing it in place would resize them
  // too.
  blockOffset = std::make_shared<BlockOffset>(BlockType::GetBlockOffsetByType(type));
  this->isGift = isGift;
  int life = allLife;
  switch (BlockType::Traits(type).life) {
    case BlockLifeRule::FromFile: break;
    // Saturated: a file may hold any int, and twice it may not fit.
    case BlockLifeRule::DoubleFile: life = allLife > INT_MAX / 2 ? INT_MAX : allLife < INT_MIN / 2 ? INT_MIN : 2 * allLife; break;
    case BlockLifeRule::Zero: life = 0; break;
    case BlockLifeRule::One: life = 1; break;
  }
  _allLife = life;
  _remainLife = life;
}

// Returns the damage really taken: 3 left and a hit of 5 gives 3 and leaves 0. Add-ball types are
// not capped and may go below zero.
int BlockData::SubLife(int subLife) {
  int before = _remainLife;
  int damage = subLife;
  if (_remainLife < subLife && !isAddBallType(_blockType)) damage = _remainLife;
  // Lowered before the action runs, because a chain it sets off may come back to this record and
  // must find it spent.
  _remainLife -= damage;
  // Only a hit that actually takes the last life fires the action: a record
  // already at 0 (hit again by a late missile or chain) must not explode twice.
  if (damage > 0 && before == damage && HasDestroyAction(_blockType)) {
    // With no living view bound, the life is still taken but no action runs.
    if (BlockDataView* view = block()) view->RunDestroyAction(*this);
  }
  return damage;
}

// Drops only the gift and its effect; type and life stay.
void BlockData::Clear() {
  isGift = false;
  if (BlockDataView* view = block()) view->RefreshPropEffectState();
}

// Row, column and bound view are left out, so the copy keeps its own place and has no claim on the
// source's view.
void BlockData::CloneData(const BlockData& other) {
  _blockType = other._blockType;
  _allLife = other._allLife;
  _remainLife = other._remainLife;
  isGift = other.isGift;
  isHavePlace = other.isHavePlace;
  lastMove = other.lastMove;
  nextMoveBlockData(other.nextMoveBlockData());
  blockOffset = other.blockOffset;
  parent_ = other.parent_;
  SubBlockData = other.SubBlockData;
}

BlockDataPtr BlockData::Clone(const BlockData& blockData) {
  return Clone(blockData, blockData._rowIndex, blockData._columnIndex);
}

BlockDataPtr BlockData::Clone(const BlockData& blockData, int row, int column) {
  // NoExtent skips making an extent that CloneData would replace at once.
  auto copy = std::make_shared<BlockData>(row, column, NoExtent{});
  copy->CloneData(blockData);
  return copy;
}

BlockRows BlockData::DeepClone(const BlockRows& rows) {
  BlockRows out;
  out.reserve(rows.size());
  for (const BlockRow& row : rows) {
    BlockRow& copy = out.emplace_back();
    copy.reserve(row.size());
    // Empty cells are copied as null, so every record keeps its column.
    for (const BlockDataPtr& cell : row) copy.push_back(cell ? Clone(*cell) : nullptr);
  }
  return out;
}

// The view pointer is raw; the weak token beside it expires with the view, so a destroyed view
// reads as null instead of a dangling pointer.
BlockDataView* BlockData::block() const { return viewAlive_.expired() ? nullptr : view_; }

void BlockData::block(BlockDataView* view) {
  view_ = view;
  viewAlive_ = view ? std::weak_ptr<char>(view->alive_) : std::weak_ptr<char>();
}

BlockDataPtr BlockData::nextMoveBlockData() const { return next_ ? next_ : nextSelf_.lock(); }

// A record that stays in place is its own next. Holding that link strongly would keep the record
// alive for good, so it is held weakly. Null clears both links.
void BlockData::nextMoveBlockData(const BlockDataPtr& next) {
  if (next.get() == this) {
    next_.reset();
    nextSelf_ = next;
  } else {
    next_ = next;
    nextSelf_.reset();
  }
}

bool BlockData::BlockCanMove(const BlockData& data) { return BlockType::Traits(data._blockType).canMove; }
bool BlockData::BlockCanReflect(const BlockData& data) { return BlockTypeCanReflect(data._blockType); }
bool BlockData::BlockTypeCanReflect(int type) { return BlockType::Traits(type).canReflect; }
bool BlockData::isCalcAllLifeBlock(const BlockData& data) {
  return BlockType::Traits(data._blockType).isCalcAllLife;
}
bool BlockData::isAllLifeBlock(const BlockData& data) { return BlockType::Traits(data._blockType).isAllLife; }
bool BlockData::isCanMoveSkipBlock(const BlockData& data) {
  return BlockType::Traits(data._blockType).isMoveSkip;
}
bool BlockData::isAddBallBlock(const BlockData& data) { return isAddBallType(data._blockType); }

bool BlockData::isAddBallType(int type) {
  return type == BlockType::_21_AddOneBall || type == BlockType::_22_AddTwoBall ||
         type == BlockType::_23_AddThreeBall;
}

// Keep this list in step with the cases in Block::RunDestroyAction: a type missing here never gets
// its action called.
bool BlockData::HasDestroyAction(int type) {
  return type == BlockType::HorizontalDestroy || type == BlockType::Bomb || type == BlockType::ShiZiDestroy ||
         type == BlockType::OneMissile || type == BlockType::ThreeMissile;
}

// Searches from the last row up and skips blocks without life; -1 means nothing is left.
int BlockData::GetLastRowIndexHaveType(const BlockRows& rows) {
  for (int r = static_cast<int>(rows.size()) - 1; r >= 0; --r) {
    for (const BlockDataPtr& cell : rows[r]) {
      if (cell && cell->_blockType != BlockType::_0_Null && cell->_remainLife > 0) return r;
    }
  }
  return -1;
}

// The anchor is the lower left cell and is not in the result. From row 5, column 3, a rowOffset of
// 3 alone gives (5,4) and (5,5), and a columnOffset of 2 alone gives (4,3). Cells off the board
// are left out.
std::vector<CellPos> BlockData::GetCoveredCells(int row, int column, const BlockOffset& extent, int rowCount,
                                                int columnCount) {
  std::vector<CellPos> cells;
  if (row < 0 || row >= rowCount || column < 0 || column >= columnCount) return cells;
  for (int c = column + 1; c < column + extent.rowOffset && c < columnCount; ++c) cells.push_back({row, c});
  for (int r = row - 1; r > row - extent.columnOffset && r >= 0; --r) cells.push_back({r, column});
  return cells;
}

void BlockData::LinkMultiCellBlocks(BlockRows& rows) {
  // All old links go in a pass of their own. Covered cells above an anchor are visited after it,
  // so clearing during the main pass would wipe parents just set.
  for (BlockRow& row : rows) {
    for (BlockDataPtr& cell : row) {
      if (!cell) continue;
      cell->SubBlockData.reset();
      cell->parent_.reset();
    }
  }
  const int rowCount = static_cast<int>(rows.size());
  for (int r = rowCount - 1; r >= 0; --r) {
    const int columnCount = static_cast<int>(rows[r].size());
    for (int c = 0; c < columnCount; ++c) {
      const BlockDataPtr& anchor = rows[r][c];
      if (!anchor || !anchor->blockOffset) continue;
      // A destroyed block covers nothing: its cells move on their own, or
      // it would hold up everything above it (for good, once it is on the
      // last row, which it never leaves as a whole).
      if (anchor->remainLife() <= 0) continue;
      const BlockOffset& extent = *anchor->blockOffset;
      if (extent.rowOffset <= 1 && extent.columnOffset <= 1) continue;
      auto covered = std::make_shared<std::vector<BlockDataPtr>>();
      for (CellPos pos : GetCoveredCells(r, c, extent, rowCount, columnCount)) {
        // The column count came from the anchor's row, and a row above may be shorter.
        if (pos.column >= static_cast<int>(rows[pos.row].size())) continue;
        const BlockDataPtr& cell = rows[pos.row][pos.column];
        if (!cell) continue;
        covered->push_back(cell);
        cell->parent_ = anchor;
      }
      anchor->SubBlockData = covered;
    }
  }
}

namespace {

void LogRows(const BlockRows& rows, const std::function<std::string(const BlockData*)>& cellText) {
  for (const BlockRow& row : rows) {
    std::string line;
    for (const BlockDataPtr& cell : row) line += cellText(cell.get());
    engine::Log::Info(line);
  }
}

}  // namespace

void BlockData::DebugLog(const BlockRows& rows, bool isDebug) {
  if (!isDebug) return;
  LogRows(rows, [](const BlockData* cell) {
    // Two ints of up to 11 characters each, with the separators, fit in 32 bytes.
    char text[32];
    std::snprintf(text, sizeof text, "%3d:%4d|", cell ? cell->_remainLife : 0,
                  cell ? cell->_blockType : 0);
    return std::string(text);
  });
}

void BlockData::DebugNextMoveLog(const BlockRows& rows, bool isDebug) {
  if (!isDebug) return;
  LogRows(rows, [](const BlockData* cell) {
    BlockDataPtr next = cell ? cell->nextMoveBlockData() : nullptr;
    return next ? "|" + std::to_string(next->_blockType) + "|" : std::string("▢");
  });
}

void BlockData::DebugPlaceLog(const BlockRows& rows, bool isDebug) {
  if (!isDebug) return;
  LogRows(rows, [](const BlockData* cell) { return std::string(cell && cell->isHavePlace ? "▢" : "■"); });
}
