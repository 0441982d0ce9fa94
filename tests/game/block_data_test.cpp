/*
 * Checks the block record on its own: life and damage, extents, links between cells, cloning and
 * the debug dumps. FakeView takes the place of the on-screen block and counts the calls a record
 * makes to it, while Cell and EmptyBoard build the records. Tests usually set a record up through
 * Init, which applies the type's own rules to life and extent, and then override single fields
 * through the setters. Boards are indexed by row and then column, with row 0 at the top, and a
 * multi-cell block is anchored at its bottom-left cell, so its other cells lie to the right and at
 * lower row indexes.
 */
#include <gtest/gtest.h>

#include <memory>

#include "game/block_data.h"
#include "platform/log.h"

namespace {

// Counts the two callbacks a record can make. lifeAtAction starts at -99, a value no case here
// reaches, so an action that never ran cannot pass for one that saw life 0.
struct FakeView : BlockDataView {
  int refreshes = 0;
  int actions = 0;
  int lifeAtAction = -99;
  void RefreshPropEffectState() override { ++refreshes; }
  void RunDestroyAction(BlockData& record) override {
    ++actions;
    lifeAtAction = record.remainLife();
  }
};

// Goes through Init, so the life passed in is not always the life stored: type 2 with life 3 ends
// up with allLife 6, as the clone test expects.
BlockDataPtr Cell(int row, int column, int type, int life) {
  auto d = BlockData::Create(row, column);
  d->Init(type, life, false);
  return d;
}

// A board of `rows` x 11 empty cells, each at its own place.
BlockRows EmptyBoard(int rows) {
  // The rows start out empty and are filled by push_back, so each cell is a distinct record that
  // knows its own row and column.
  BlockRows board(rows);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < BlockData::kColumns; ++c) board[r].push_back(BlockData::Create(r, c));
  return board;
}

TEST(BlockData, NewCellIsEmptyWithAOneByOneExtent) {
  BlockData d(2, 9);
  EXPECT_EQ(d.rowIndex(), 2);
  EXPECT_EQ(d.columnIndex(), 9);
  EXPECT_EQ(d.blockType(), 0);
  EXPECT_EQ(d.remainLife(), 0);
  EXPECT_EQ(d.allLife(), 0);
  ASSERT_TRUE(d.blockOffset);
  EXPECT_EQ(*d.blockOffset, (BlockOffset{1, 1}));
  EXPECT_FALSE(d.isGift);
  EXPECT_FALSE(d.nextMoveBlockData());
  EXPECT_FALSE(d.parentBlockData());
  EXPECT_FALSE(d.SubBlockData);
  EXPECT_EQ(d.block(), nullptr);
}

// Init must install a new extent object, not edit the old one. Clones share the extent pointer, so
// an edit in place would also change the extent seen by a snapshot taken earlier.
TEST(BlockData, InitSetsGiftAndReplacesTheExtentObject) {
  BlockData d(0, 0);
  auto before = d.blockOffset;
  d.Init(202, 4, true);
  EXPECT_TRUE(d.isGift);
  EXPECT_NE(d.blockOffset, before);
  EXPECT_EQ(*d.blockOffset, (BlockOffset{2, 3}));
}

// One hit on a fresh record. `applied` is what SubLife returns: the damage really taken, which is
// cut to the remaining life except for the add-ball types.
struct SubLifeCase {
  int type;
  int life;  // remaining life before the hit (set directly)
  int hit;
  int applied;
  int after;
  int actions;
};

// The action needs a type that has one and a hit that moves life from above zero to exactly zero.
// A type 14 with life 3 hit for 5 returns 3, stops at 0 and fires once; hit again at 0 it returns
// 0 and stays silent. Type 22 is not cut, so life 0 hit for 3 goes to -3.
TEST(BlockData, SubLifeCutsDamageAndFiresTheActionOnlyWhenLifeReachesZero) {
  const SubLifeCase cases[] = {
      {1, 3, 5, 3, 0, 0},     // no action type: cut, nothing fires
      {14, 3, 5, 3, 0, 1},    // bomb taken to 0 fires
      {14, 3, 1, 1, 2, 0},    // bomb still alive
      {14, 0, 5, 0, 0, 0},    // already destroyed: no second explosion
      {9, 1, 1000, 1, 0, 1},  // line destroy
      {18, 2, 2, 2, 0, 1},
      {58, 4, 4, 4, 0, 1},
      {59, 4, 10, 4, 0, 1},
      {21, 0, 1, 1, -1, 0},  // add-ball blocks are never cut
      {22, 0, 3, 3, -3, 0},
      {23, 1, 1, 1, 0, 0},
      {25, 2, 2, 2, 0, 0},   // rewards are granted by the view, not here
  };
  for (const SubLifeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " life " << c.life << " hit " << c.hit);
    FakeView view;
    BlockData d(5, 5);
    d.Init(c.type, 1, false);
    // Set after Init so that the case starts from exactly this life, whatever Init made of the 1
    // it was given.
    d.remainLife(c.life);
    d.block(&view);
    EXPECT_EQ(d.SubLife(c.hit), c.applied);
    EXPECT_EQ(d.remainLife(), c.after);
    EXPECT_EQ(view.actions, c.actions);
    // Only meaningful when an action ran; otherwise lifeAtAction still holds -99.
    if (c.actions) {
      EXPECT_EQ(view.lifeAtAction, 0);  // the action sees the record already at 0
    }
  }
}

// Type 14 reaching 0 would normally run its action. With no view bound the action is skipped, but
// the damage is still taken and returned in full.
TEST(BlockData, SubLifeWithoutAViewStillTakesLife) {
  BlockData d(0, 0);
  d.Init(14, 3, false);
  EXPECT_EQ(d.SubLife(3), 3);
  EXPECT_EQ(d.remainLife(), 0);
}

TEST(BlockData, ClearDropsTheGiftAndRefreshesTheBoundView) {
  FakeView view;
  BlockData d(0, 0);
  d.Init(21, 0, true);
  d.block(&view);
  d.Clear();
  EXPECT_FALSE(d.isGift);
  EXPECT_EQ(view.refreshes, 1);
  BlockData unbound(0, 1);
  unbound.isGift = true;
  unbound.Clear();  // no view: nothing to refresh, must not fail
  EXPECT_FALSE(unbound.isGift);
}

// The view dies at the end of the inner scope while the record lives on. The record must notice
// this by itself, since nothing here unbinds the view.
TEST(BlockData, ViewLinkReadsEmptyOnceTheViewIsGone) {
  BlockData d(0, 0);
  d.Init(14, 1, false);
  {
    FakeView view;
    d.block(&view);
    EXPECT_EQ(d.block(), &view);
  }
  EXPECT_EQ(d.block(), nullptr);
  EXPECT_EQ(d.SubLife(1), 1);  // the action has no view to run on, and no crash
}

// Links are copied as pointers: the clone refers to the same neighbour, anchor and sub-cell list
// as its source. The view is left out, so a clone has to be bound before it can trigger callbacks.
TEST(BlockData, CloneCopiesValuesAndSharesLinksButNotPlaceOrView) {
  FakeView view;
  auto anchor = Cell(4, 0, 201, 3);
  auto next = Cell(5, 2, 1, 1);
  auto src = Cell(4, 1, 2, 3);
  // Makes the remaining life (4) differ from the full life (6), so a clone that mixed up the two
  // would be caught.
  src->remainLife(4);
  src->isGift = true;
  src->isHavePlace = true;
  src->lastMove = 2;
  src->nextMoveBlockData(next);
  src->parentBlockData(anchor);
  src->SubBlockData = std::make_shared<std::vector<BlockDataPtr>>(1, next);
  src->block(&view);

  auto copy = BlockData::Clone(*src, 4, 7);
  EXPECT_EQ(copy->rowIndex(), 4);
  EXPECT_EQ(copy->columnIndex(), 7);
  EXPECT_EQ(copy->blockType(), 2);
  EXPECT_EQ(copy->allLife(), 6);
  EXPECT_EQ(copy->remainLife(), 4);
  EXPECT_TRUE(copy->isGift);
  EXPECT_TRUE(copy->isHavePlace);
  EXPECT_EQ(copy->lastMove, 2);
  EXPECT_EQ(copy->nextMoveBlockData(), next);
  EXPECT_EQ(copy->parentBlockData(), anchor);
  EXPECT_EQ(copy->SubBlockData, src->SubBlockData);
  EXPECT_EQ(copy->blockOffset, src->blockOffset);
  EXPECT_EQ(copy->block(), nullptr);

  // Without a row and column the clone keeps the place of its source.
  auto same = BlockData::Clone(*src);
  EXPECT_EQ(same->rowIndex(), 4);
  EXPECT_EQ(same->columnIndex(), 1);
}

TEST(BlockData, DeepCloneIsIndependentAndCanBeRestoredTwice) {
  BlockRows live = EmptyBoard(3);
  live[1][3]->Init(1, 5, false);
  live[2][0]->Init(202, 7, false);
  BlockRows snapshot = BlockData::DeepClone(live);

  // Changes life, gift flag and type on the live board, each of which would show in the snapshot
  // if the two shared records.
  live[1][3]->SubLife(5);
  live[1][3]->isGift = true;
  live[2][0]->blockType(0);
  EXPECT_EQ(snapshot[1][3]->remainLife(), 5);
  EXPECT_FALSE(snapshot[1][3]->isGift);
  EXPECT_EQ(snapshot[2][0]->blockType(), 202);
  // The extent is deliberately shared between the board and its snapshot.
  EXPECT_EQ(snapshot[2][0]->blockOffset, live[2][0]->blockOffset);

  // The second pass proves that a restore hands out copies: the first takes the restored cell from
  // 5 to 3, yet the next must start from 5 again.
  for (int restore = 0; restore < 2; ++restore) {
    BlockRows board = BlockData::DeepClone(snapshot);
    ASSERT_EQ(board.size(), 3u);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < BlockData::kColumns; ++c) {
        EXPECT_NE(board[r][c], snapshot[r][c]);
        EXPECT_EQ(board[r][c]->rowIndex(), r);
        EXPECT_EQ(board[r][c]->columnIndex(), c);
      }
    board[1][3]->SubLife(2);
    EXPECT_EQ(board[1][3]->remainLife(), 3);
    EXPECT_EQ(snapshot[1][3]->remainLife(), 5);
  }
}

TEST(BlockData, NextMoveSelfLinkDoesNotKeepTheRecordAlive) {
  // A weak_ptr watches the record without owning it, so expired() after the scope means that no
  // owner is left.
  std::weak_ptr<BlockData> watch;
  {
    auto d = Cell(0, 0, 1, 1);
    d->nextMoveBlockData(d);
    EXPECT_EQ(d->nextMoveBlockData(), d);
    watch = d;
    auto copy = BlockData::Clone(*d, 1, 0);  // a copy of a staying cell points at the original
    EXPECT_EQ(copy->nextMoveBlockData(), d);
    d->nextMoveBlockData(nullptr);
    EXPECT_FALSE(d->nextMoveBlockData());
  }
  EXPECT_TRUE(watch.expired());
}

// An extent is width, then height, and the result leaves out the anchor: first the cells to the
// right, then those going up. Width 3 and height 3 give 2 + 2 = 4 cells, not the 8 of a full
// square. The last argument is the number of rows.
TEST(BlockData, CoverageIsTheLShapeClippedToTheBoard) {
  // A 3 x 3 anchored at (5, 2): right along row 5, up along column 2.
  EXPECT_EQ(BlockData::GetCoveredCells(5, 2, {3, 3}, 8),
            (std::vector<CellPos>{{5, 3}, {5, 4}, {4, 2}, {3, 2}}));
  // Block2x2 is three rows tall.
  EXPECT_EQ(BlockData::GetCoveredCells(5, 0, BlockType::GetBlockOffsetByType(202), 8),
            (std::vector<CellPos>{{5, 1}, {4, 0}, {3, 0}}));
  // Clipped at the right edge and at the top.
  EXPECT_EQ(BlockData::GetCoveredCells(1, 9, {4, 4}, 3), (std::vector<CellPos>{{1, 10}, {0, 9}}));
  EXPECT_TRUE(BlockData::GetCoveredCells(0, 10, {1, 1}, 3).empty());
  EXPECT_TRUE(BlockData::GetCoveredCells(7, 0, {2, 2}, 3).empty());  // anchor outside the board
}

// Links run both ways: the anchor lists its covered cells in coverage order and each of them
// points back to the anchor. Cells inside the rectangle but off the L stay unlinked.
TEST(BlockData, LinkMultiCellBlocksLinksOnlyTheLShapeAndClearsOldLinks) {
  BlockRows board = EmptyBoard(4);
  board[3][1]->Init(303, 5, false);  // 3 wide, 3 tall, anchor bottom-left
  // A stale link from an earlier advance must not survive.
  board[0][0]->parentBlockData(board[3][1]);
  // An empty list is still a non-null pointer, so linking has to reset it to null and not merely
  // empty it.
  board[0][0]->SubBlockData = std::make_shared<std::vector<BlockDataPtr>>();

  BlockData::LinkMultiCellBlocks(board);

  auto anchor = board[3][1];
  ASSERT_TRUE(anchor->SubBlockData);
  EXPECT_EQ(*anchor->SubBlockData,
            (std::vector<BlockDataPtr>{board[3][2], board[3][3], board[2][1], board[1][1]}));
  for (auto& cell : *anchor->SubBlockData) EXPECT_EQ(cell->parentBlockData(), anchor);
  EXPECT_FALSE(board[2][2]->parentBlockData());  // interior of the rectangle
  EXPECT_FALSE(board[1][3]->parentBlockData());
  EXPECT_FALSE(board[0][0]->parentBlockData());
  EXPECT_FALSE(board[0][0]->SubBlockData);
  EXPECT_FALSE(board[0][1]->SubBlockData);
  // Normal and empty cells are never anchors.
  EXPECT_FALSE(board[3][0]->SubBlockData);
}

// A cell counts only if it has both a type and life above zero; -1 means that no row qualifies.
// The bottom-most such row wins, so row 1 is the answer until row 2 gets a cell with life.
TEST(BlockData, LastRowWithALiveBlock) {
  BlockRows board = EmptyBoard(5);
  EXPECT_EQ(BlockData::GetLastRowIndexHaveType(board), -1);
  board[1][4]->Init(1, 2, false);
  board[3][0]->Init(1, 2, false);
  board[3][0]->SubLife(2);           // destroyed: no longer counts
  board[4][7]->remainLife(3);        // life without a type does not count
  EXPECT_EQ(BlockData::GetLastRowIndexHaveType(board), 1);
  board[2][10]->Init(21, 0, false);  // an add-ball block has no life
  EXPECT_EQ(BlockData::GetLastRowIndexHaveType(board), 1);
  board[2][10]->Init(20, 0, false);  // a fixed block has life 1
  EXPECT_EQ(BlockData::GetLastRowIndexHaveType(board), 2);
}

// In the life dump a cell is life padded to 3, a colon and type padded to 4. The next-move dump
// prints the type of the linked target, here 1001, or a hollow square without a link. In the place
// dump the hollow square marks a cell with isHavePlace set and the filled one a cell without it.
TEST(BlockData, DebugPrintsFormatEachRowAndStaySilentOutsideDebug) {
  engine::Log::SetEcho(false);
  BlockRows board = EmptyBoard(1);
  // Cuts the row to three cells to keep the expected strings short; the dumps follow the row's
  // actual length.
  board[0].resize(3);
  board[0][0]->Init(1, 12, false);
  board[0][1]->Init(1001, 5, false);
  board[0][1]->isHavePlace = true;
  board[0][0]->nextMoveBlockData(board[0][1]);

  {
    engine::LogCapture capture;
    BlockData::DebugLog(board, false);
    BlockData::DebugNextMoveLog(board, false);
    BlockData::DebugPlaceLog(board, false);
    EXPECT_TRUE(capture.Lines().empty());
  }
  engine::LogCapture capture;
  BlockData::DebugLog(board, true);
  BlockData::DebugNextMoveLog(board, true);
  BlockData::DebugPlaceLog(board, true);
  auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, " 12:   1|  5:1001|  0:   0|");
  EXPECT_EQ(lines[1].text, "|1001|▢▢");
  EXPECT_EQ(lines[2].text, "■▢■");
}

// Compares the last of four lines against 11 empty cells, so a dump that stopped early or ran rows
// together would fail.
TEST(BlockData, DebugLogWritesOneLinePerRow) {
  engine::Log::SetEcho(false);
  engine::LogCapture capture;
  BlockData::DebugLog(EmptyBoard(4), true);
  ASSERT_EQ(capture.Lines().size(), 4u);
  std::string row;
  for (int c = 0; c < 11; ++c) row += "  0:   0|";
  EXPECT_EQ(capture.Lines()[3].text, row);
}

}  // namespace
