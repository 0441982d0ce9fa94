#pragma once
// One cell of the board: type, lives, place and the links the board manager
// uses to move multi-cell blocks. Records are shared objects because the
// advance and the undo snapshots deliberately share some of their links.
#include <memory>
#include <string>
#include <vector>

#include "game/block_type.h"

class BlockData;
using BlockDataPtr = std::shared_ptr<BlockData>;
using BlockRow = std::vector<BlockDataPtr>;
using BlockRows = std::vector<BlockRow>;

// What a record needs from the on-screen block bound to it. The view side
// implements this; the record only holds a weak link, so a view that goes
// away never leaves a dangling pointer behind.
class BlockDataView {
 public:
  BlockDataView() : alive_(std::make_shared<char>()) {}
  virtual ~BlockDataView() = default;
  BlockDataView(const BlockDataView&) = delete;
  BlockDataView& operator=(const BlockDataView&) = delete;

  // Shows the gift glow exactly while the record is a gift.
  virtual void RefreshPropEffectState() = 0;
  // Runs the record's destruction action (bomb, line destroy, missiles);
  // called once when a hit brings the life of such a record to exactly 0.
  virtual void RunDestroyAction(BlockData& record) = 0;

 private:
  friend class BlockData;
  std::shared_ptr<char> alive_;
};

// A cell position on the level board.
struct CellPos {
  int row = 0;
  int column = 0;
  bool operator==(const CellPos&) const = default;
};

class BlockData {
 public:
  static constexpr int kColumns = 11;

  // A new empty cell: type 0, no life, extent 1 x 1, no links, not a gift.
  BlockData(int row, int column);
  // For copies: CloneData sets the extent, so none is made here first.
  struct NoExtent {};
  BlockData(int row, int column, NoExtent) : _rowIndex(row), _columnIndex(column) {}
  static BlockDataPtr Create(int row, int column) { return std::make_shared<BlockData>(row, column); }

  void Init(int type, int allLife, bool isGift);
  // Takes up to `subLife` (add-ball types are never cut and may go below 0)
  // and answers the damage applied.
  int SubLife(int subLife);
  void Clear();

  // Copies type, lives, flags and move data; the links (next record, extent,
  // parent, covered list) are the same objects afterwards, not copies.
  void CloneData(const BlockData& other);
  static BlockDataPtr Clone(const BlockData& blockData);
  static BlockDataPtr Clone(const BlockData& blockData, int row, int column);
  // Every cell cloned at its place: the undo snapshots and board replacements.
  static BlockRows DeepClone(const BlockRows& rows);

  int remainLife() const { return _remainLife; }
  void remainLife(int value) { _remainLife = value; }
  int allLife() const { return _allLife; }
  void allLife(int value) { _allLife = value; }
  int rowIndex() const { return _rowIndex; }
  int columnIndex() const { return _columnIndex; }
  int blockType() const { return _blockType; }
  void blockType(int value) { _blockType = value; }

  // The view currently showing this cell; empty once that view is gone.
  BlockDataView* block() const;
  void block(BlockDataView* view);

  // The record that takes this cell after the advance being computed. A cell
  // that stays points at itself; that self link is held weakly so it never
  // keeps the record alive on its own.
  BlockDataPtr nextMoveBlockData() const;
  void nextMoveBlockData(const BlockDataPtr& next);

  // The anchor of the block covering this cell. A back link, held weakly: the
  // anchor's covered list already holds this cell.
  BlockDataPtr parentBlockData() const { return parent_.lock(); }
  void parentBlockData(const BlockDataPtr& anchor) { parent_ = anchor; }

  bool isGift = false;
  int lastMove = 0;
  std::shared_ptr<BlockOffset> blockOffset;
  std::shared_ptr<std::vector<BlockDataPtr>> SubBlockData;  // covered cells, anchors only
  bool isHavePlace = false;

  // Type predicates.
  static bool BlockCanMove(const BlockData& data);
  static bool BlockCanReflect(const BlockData& data);
  static bool BlockTypeCanReflect(int type);
  static bool isCalcAllLifeBlock(const BlockData& data);
  static bool isAllLifeBlock(const BlockData& data);
  static bool isCanMoveSkipBlock(const BlockData& data);
  static bool isAddBallBlock(const BlockData& data);
  static bool isAddBallType(int type);
  // Types with an action when their life reaches 0 (9, 14, 18, 58, 59).
  static bool HasDestroyAction(int type);

  // Largest row index holding a live, non-empty cell; -1 if none.
  static int GetLastRowIndexHaveType(const BlockRows& rows);

  // The L-shaped set of cells a block covers besides its anchor: the rest of
  // the anchor's row to the right and the rest of its column upward, clipped
  // to a board of `rowCount` rows. The interior of the rectangle is not part
  // of it; the board manager only links these cells to the anchor.
  static std::vector<CellPos> GetCoveredCells(int row, int column, const BlockOffset& extent,
                                              int rowCount, int columnCount = kColumns);
  // Rebuilds the anchor / covered links of a whole board: every link is
  // cleared, then rows bottom-up, each anchor larger than 1 x 1 gets a new
  // list of the cells it covers and each of those gets the anchor as parent.
  static void LinkMultiCellBlocks(BlockRows& rows);

  // Debug board prints, one log line per row; silent unless `isDebug`.
  static void DebugLog(const BlockRows& rows, bool isDebug);
  static void DebugNextMoveLog(const BlockRows& rows, bool isDebug);
  static void DebugPlaceLog(const BlockRows& rows, bool isDebug);

 private:
  BlockDataView* view_ = nullptr;
  std::weak_ptr<char> viewAlive_;
  BlockDataPtr next_;                  // a record other than this one
  std::weak_ptr<BlockData> nextSelf_;  // set instead of next_ when it is this one
  std::weak_ptr<BlockData> parent_;

  int _remainLife = 0;
  int _allLife = 0;
  int _rowIndex = 0;
  int _columnIndex = 0;
  int _blockType = BlockType::_0_Null;
};
