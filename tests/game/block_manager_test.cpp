/*
 * Drives BlockManager from the outside and checks the cell records, the views bound to them and
 * the calls that leave the board. The parameterised part builds bare rows of BlockData, links
 * multi-cell blocks and calls ComputeMoves, so the move rule is tested without any view. The
 * BoardTest cases share a fixture: Put fills cells, Draw shows them, then MapMove starts an
 * advance that MapMoveEnd finishes, either called directly or reached after a delay played with
 * Frames. Row numbers grow downwards, and life in the last row loses the game. Outside effects are
 * read from the fixture's calls, sounds and scores, where the order counts whenever a whole list
 * is compared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include <set>

#include "board_fixture.h"
#include "level_test_util.h"
#include "game/block_type.h"
#include "platform/resources.h"

namespace board_test {
namespace {

using T = BlockType;

// ------------------------------------------------------------ the move rule

struct MoveCase {
  // Becomes the suffix of the generated test's name through the lambda at the end of the suite, so
  // it must be unique and hold only letters, digits and underscores, as googletest demands.
  const char* name;
  std::vector<std::tuple<int, int, int>> cells;  // row, column, type on a 6-row board
  std::vector<std::tuple<int, int, int>> moves;  // row, column, expected lastMove
  std::vector<std::pair<int, int>> destroyed = {};  // cells whose life is gone
  std::vector<std::pair<int, int>> collected = {};  // add-ball cells a ball has passed
};

class MoveRuleTest : public ::testing::TestWithParam<MoveCase> {};

// Builds a board of 6 rows and 11 columns, applies the case and compares lastMove, the number of
// rows a cell is to travel. The order matters: types first, then destroyed and collected states,
// then linking, then the moves. Linking has to see the final lives, because a destroyed wide or
// tall block must no longer cover its neighbours when ComputeMoves runs.
TEST_P(MoveRuleTest, LastMove) {
  const MoveCase& c = GetParam();
  BlockRows rows;
  for (int r = 0; r < 6; ++r) {
    BlockRow row;
    for (int col = 0; col < 11; ++col) row.push_back(BlockData::Create(r, col));
    rows.push_back(row);
  }
  // Each listed cell starts with a life of 5 handed to Init; types that carry no life are still
  // expected to behave as such, as the ray case below shows.
  for (auto [r, col, type] : c.cells) rows[r][col]->Init(type, 5, false);
  for (auto [r, col] : c.destroyed) rows[r][col]->remainLife(0);
  // A passing ball is imitated by taking one point. Add-ball cells go below zero this way, which
  // tells a collected gift from one that merely has no life to begin with.
  for (auto [r, col] : c.collected) rows[r][col]->SubLife(1);
  BlockData::LinkMultiCellBlocks(rows);
  BlockManager::ComputeMoves(rows);
  for (auto [r, col, expected] : c.moves) EXPECT_EQ(rows[r][col]->lastMove, expected) << "cell " << r << ":" << col;
}

// Expected values are distances, not target rows. A block at row 2 above wood at row 3 gets 2 and
// lands on row 4; with wood on rows 3 and 4 it gets 3 and lands on row 5. If the cell behind the
// wood is held, as with the unmovable block at row 5, the distance is 0. The last row has nothing
// below it to stop a fall, so a block at row 4 over wood at row 5 gets 2 and leaves the board.
INSTANTIATE_TEST_SUITE_P(
    Board, MoveRuleTest,
    ::testing::Values(
        MoveCase{"StackOnCantMoveStays", {{5, 0, T::_10_CantMove}, {4, 0, T::_1_Normal}, {3, 0, T::_1_Normal}},
                 {{5, 0, 0}, {4, 0, 0}, {3, 0, 0}}},
        MoveCase{"GapAboveCantMoveFallsOne", {{5, 0, T::_10_CantMove}, {3, 0, T::_1_Normal}}, {{4, 0, 1}, {3, 0, 1}}},
        MoveCase{"JumpsOneRotatingWood", {{3, 1, T::ShiZiRotateWood}, {2, 1, T::_1_Normal}}, {{3, 1, 0}, {2, 1, 2}}},
        MoveCase{"JumpsTwoSkipCells",
                 {{3, 1, T::YiZiRotateWood}, {4, 1, T::SanJiaoRotateWood}, {2, 1, T::_1_Normal}},
                 {{2, 1, 3}}},
        MoveCase{"WoodAboveBlockedCellHolds",
                 {{5, 2, T::_10_CantMove}, {4, 2, T::ShiZiRotateWood}, {3, 2, T::_1_Normal}},
                 {{3, 2, 0}}},
        MoveCase{"WoodOnTheLastRowIsSkippedOffTheBoard", {{5, 3, T::ShiZiRotateWood}, {4, 3, T::_1_Normal}},
                 {{4, 3, 2}}},
        MoveCase{"LastRowFallsOne", {{5, 4, T::_1_Normal}}, {{5, 4, 1}}},
        MoveCase{"EmptyAlwaysOne", {{5, 5, T::_10_CantMove}}, {{4, 5, 1}}},
        MoveCase{"WideBlockBlockedUnderItsRightCell",
                 {{4, 3, T::Block2x1}, {5, 4, T::_10_CantMove}}, {{4, 3, 0}, {4, 4, 0}}},
        MoveCase{"WideBlockBlockedUnderItsAnchor", {{4, 3, T::Block2x1}, {5, 3, T::_10_CantMove}}, {{4, 3, 0}, {4, 4, 0}}},
        MoveCase{"WideBlockFreeMovesWhole", {{4, 3, T::Block2x1}}, {{4, 3, 1}, {4, 4, 1}}},
        // A tall block follows the cell under its anchor, so it never lands on a block that stays.
        MoveCase{"TallBlockOnCantMoveStays",
                 {{4, 6, T::Block1x3}, {5, 6, T::_10_CantMove}}, {{4, 6, 0}, {3, 6, 0}, {2, 6, 0}}},
        MoveCase{"TallBlockFreeMovesWhole", {{4, 6, T::Block1x3}}, {{4, 6, 1}, {3, 6, 1}, {2, 6, 1}}},
        MoveCase{"StaysTypesNeverMove", {{2, 7, T::_20_Dead}, {2, 8, T::_12_OddCantMove}}, {{2, 7, 0}, {2, 8, 0}}},
        // Once an unmovable block is destroyed, what rested on it falls again.
        MoveCase{"DestroyedCantMoveLetsTheStackFall",
                 {{5, 0, T::_11_CantMoveDoubleLife}, {4, 0, T::_1_Normal}, {3, 0, T::_10_CantMove}, {2, 0, T::_1_Normal}},
                 {{5, 0, 1}, {4, 0, 1}, {3, 0, 1}, {2, 0, 1}},
                 {{5, 0}, {3, 0}}},
        MoveCase{"DestroyedCantMoveOnALiveOneMakesRoom",
                 {{5, 1, T::_10_CantMove}, {4, 1, T::_12_OddCantMove}, {3, 1, T::_1_Normal}},
                 {{5, 1, 0}, {4, 1, 1}, {3, 1, 1}},
                 {{4, 1}}},
        MoveCase{"DestroyedBlockOnTheDeadBlockMakesRoom",
                 {{5, 2, T::_20_Dead}, {4, 2, T::_1_Normal}, {3, 2, T::_2_NormalDoubleLife}},
                 {{5, 2, 0}, {4, 2, 1}, {3, 2, 1}},
                 {{4, 2}}},
        // Cells that never have life are no wrecks: a ray still rests on what stays.
        MoveCase{"RayOnACantMoveStays", {{5, 7, T::_10_CantMove}, {4, 7, T::_7_HorizontalRay}}, {{4, 7, 0}}, {{4, 7}}},
        MoveCase{"DestroyedTallBlockOnTheLastRowLetsTheColumnFall",
                 {{5, 6, T::Block1x3}, {2, 6, T::_1_Normal}}, {{5, 6, 1}, {4, 6, 1}, {3, 6, 1}, {2, 6, 1}},
                 {{5, 6}}},
        MoveCase{"DestroyedWideBlockCoversNothing",
                 {{4, 3, T::Block3x1}, {5, 5, T::_10_CantMove}, {3, 3, T::_1_Normal}}, {{4, 3, 1}, {4, 4, 1}, {3, 3, 1}},
                 {{4, 3}}},
        MoveCase{"DestroyedBlockUnderAWideBlockMakesRoom",
                 {{4, 3, T::Block2x1}, {5, 4, T::_10_CantMove}}, {{5, 4, 1}, {4, 3, 1}, {4, 4, 1}}, {{5, 4}}},
        // A gift still to collect holds what rests on it; a collected one is gone.
        MoveCase{"GiftOnTheDeadBlockHolds",
                 {{5, 8, T::_20_Dead}, {4, 8, T::_22_AddTwoBall}, {3, 8, T::_1_Normal}}, {{4, 8, 0}, {3, 8, 0}}},
        MoveCase{"CollectedGiftsOnTheDeadBlockMakeRoom",
                 {{5, 8, T::_20_Dead}, {4, 8, T::_22_AddTwoBall}, {3, 8, T::_21_AddOneBall}, {2, 8, T::_2_NormalDoubleLife}},
                 {{4, 8, 1}, {3, 8, 1}, {2, 8, 1}},
                 {},
                 {{4, 8}, {3, 8}}}),
    [](const auto& info) { return std::string(info.param.name); });

// --------------------------------------------------------------- the advance

TEST_F(BoardTest, MapMoveAdvancesAfterTheDelayAndBlocksShootingMeanwhile) {
  // Three columns show three outcomes of one advance: column 0 falls one row from 3 to 4, column 1
  // stays because row 10 cannot move, and column 2 jumps the wood at row 5, going from 4 to 6.
  Put(3, 0, T::_1_Normal, 4);
  Put(10, 1, T::_10_CantMove, 3);
  Put(9, 1, T::_1_Normal, 2);
  Put(5, 2, T::ShiZiRotateWood);
  Put(4, 2, T::_1_Normal, 6);
  Draw();
  int roundEvents = 0;
  auto token = GameSetting::BallShootRoundChangeEvent().Subscribe([&] { ++roundEvents; });

  // The turn counter and its event change at once, while the records are replaced only when the
  // delay ends. Until then isMove is set and shooting is refused, so no ball can hit a board whose
  // views and records disagree.
  board->MapMove();
  EXPECT_TRUE(board->isMove);
  EXPECT_FALSE(board->canShootCheck());
  EXPECT_EQ(board->currShootRound(), 1);
  EXPECT_EQ(roundEvents, 1);
  EXPECT_EQ(Cell(3, 0).blockType(), T::_1_Normal);  // nothing replaced yet

  const float y0 = View(3, 0)->y();
  // After 0.52 s the view has moved by one row pitch of 1.05, but the delay is still running. The
  // next 0.1 s carries the time past its end, and only then do the records change.
  Frames(0.52);  // the one-row move has played
  EXPECT_TRUE(board->isMove);
  EXPECT_NEAR(View(3, 0)->y(), y0 - 1.05f, 1e-4f);
  Frames(0.1);
  EXPECT_FALSE(board->isMove);
  EXPECT_EQ(Cell(3, 0).blockType(), T::_0_Null);
  EXPECT_EQ(Cell(4, 0).blockType(), T::_1_Normal);
  EXPECT_EQ(Cell(4, 0).remainLife(), 4);
  EXPECT_EQ(Cell(4, 0).rowIndex(), 4);
  EXPECT_EQ(Cell(10, 1).blockType(), T::_10_CantMove);
  EXPECT_EQ(Cell(9, 1).blockType(), T::_1_Normal);  // held up by the block below
  EXPECT_EQ(Cell(6, 2).blockType(), T::_1_Normal);  // jumped the wood
  EXPECT_EQ(Cell(5, 2).blockType(), T::ShiZiRotateWood);
  EXPECT_EQ(Cell(4, 2).blockType(), T::_0_Null);
  // The records that arrive must be ready for the next turn: a leftover distance or target record
  // would leak into the next computation.
  EXPECT_EQ(Cell(4, 0).lastMove, 0);
  EXPECT_EQ(Cell(4, 0).nextMoveBlockData(), nullptr);
  // Views are back home and bound to the new records.
  EXPECT_EQ(View(4, 0)->blockData.get(), &Cell(4, 0));
  EXPECT_FLOAT_EQ(View(4, 0)->y(), View(4, 0)->originY);
  // The handler captures a local counter by reference, so the subscription must end before the
  // test returns.
  token->Release();
}

// Follows one view through a jump. It shrinks and fades in place, is put two rows lower while
// invisible, fades in there, and is finally sent home by the redraw, because views keep their cell
// and only the records travel.
TEST_F(BoardTest, JumpingViewShrinksFadesAndReappearsTwoRowsLower) {
  Put(5, 2, T::ShiZiRotateWood);
  Put(4, 2, T::_1_Normal, 6);
  Draw();
  Block* view = View(4, 2);
  const float y0 = view->y();
  // Kept from before the advance so that the same object can be checked after the redraw, when the
  // view at this cell shows an empty record.
  engine::GameObject* graphic = view->currBlock;
  board->MapMove();
  Frames(0.3);
  EXPECT_LT(graphic->transform().localScale().x, 1.0f);
  EXPECT_LT(view->spriteRenderer->color.a, 1.0f);
  Frames(0.24);  // the fade has ended: placed 2 rows lower, fading back in
  // Two pitches of a 1.0 cell plus a 0.05 gap, so 2.1 units below the start.
  EXPECT_NEAR(view->y(), y0 - 2 * (1.0f + 0.05f), 1e-4f);
  Frames(0.1);  // the redraw puts it home at full size, now showing the empty cell
  EXPECT_FLOAT_EQ(view->y(), y0);
  EXPECT_FLOAT_EQ(graphic->transform().localScale().x, 1.0f);
  EXPECT_EQ(View(6, 2)->blockData->blockType(), BlockType::_1_Normal);
}

TEST_F(BoardTest, MapMoveEndAtOnceFinishesTheAdvanceAndCancelsTheDelay) {
  Put(3, 0, T::_1_Normal, 4);
  Draw();
  board->MapMove();
  // Ending the advance by hand must also drop the waiting delay. If the delay still fired during
  // the following second, the block would go on from row 4 to row 5.
  board->MapMoveEnd();
  EXPECT_FALSE(board->isMove);
  EXPECT_FALSE(board->isMoveEndPending());
  EXPECT_EQ(Cell(4, 0).blockType(), T::_1_Normal);
  Frames(1.0);
  EXPECT_EQ(Cell(4, 0).blockType(), T::_1_Normal);  // not advanced a second time
  EXPECT_EQ(Cell(5, 0).blockType(), T::_0_Null);
}

// A ray is not removed when it is hit but put on needRemoveBlocks and cleared by the following
// advance. That keeps it usable by other balls for the rest of the turn. The list must be empty
// afterwards, or the next advance would work on records that are already gone.
TEST_F(BoardTest, UsedOneTurnBlocksAreClearedAtTheNextAdvance) {
  Put(2, 4, T::_7_HorizontalRay);
  Put(2, 6, T::_1_Normal, 5);
  Draw();
  EXPECT_TRUE(View(2, 4)->OnTriggerBall(FakeBall(0), {0, 1}) == false);  // rays let balls pass
  EXPECT_EQ(Cell(2, 6).remainLife(), 4);
  ASSERT_EQ(board->needRemoveBlocks.size(), 1u);
  engine::LogCapture log;
  // The redraw after an advance hands out random gifts, so the seed is set to make the outcome
  // repeatable. A gift on (3,4) would make the check for an empty cell fail for the wrong reason,
  // hence the assertion on propsRandomBlockData first.
  engine::Random::InitState(1);
  board->MapMove();
  board->MapMoveEnd();
  EXPECT_TRUE(log.Contains("需要被移除的坐标2:4"));
  // The ray is gone, not moved (the seed's random gifts fall elsewhere).
  ASSERT_TRUE(std::none_of(board->propsRandomBlockData.begin(), board->propsRandomBlockData.end(),
                           [&](const auto& gift) { return gift.get() == &Cell(3, 4); }));
  EXPECT_EQ(Cell(3, 4).blockType(), T::_0_Null);
  EXPECT_EQ(Cell(3, 6).blockType(), T::_1_Normal);
  EXPECT_TRUE(board->needRemoveBlocks.empty());
}

// The last row normally takes its new content from the cell above. Here that cell is held at row
// 10, so nothing replaces the ray at row 11; the advance logs this, leaves the old record in place
// and still finishes.
TEST_F(BoardTest, LastRowCellNobodyMovesIntoStaysAndIsReported) {
  Put(10, 4, T::_10_CantMove, 3);
  Put(11, 4, T::_7_HorizontalRay);  // no life: the game goes on
  Draw();
  engine::LogCapture log;
  board->MapMove();
  board->MapMoveEnd();
  EXPECT_TRUE(log.Contains("刷新移动砖块数据报空"));
  EXPECT_EQ(Cell(11, 4).blockType(), T::_7_HorizontalRay);
  EXPECT_EQ(Cell(10, 4).blockType(), T::_10_CantMove);
  EXPECT_FALSE(board->isMove);
}

TEST_F(BoardTest, MultiCellBlockMovesAsOnePiece) {
  Put(6, 3, T::Block2x2, 9);  // 2 wide, 3 tall: covers (6,4), (5,3), (4,3)
  Draw();
  board->MapMove();
  board->MapMoveEnd();
  EXPECT_EQ(Cell(7, 3).blockType(), T::Block2x2);
  EXPECT_EQ(Cell(7, 3).remainLife(), 9);
  // This cell now lies inside the moved shape, yet its record has the null type. Type and life are
  // carried by the anchor record alone, here (7,3).
  EXPECT_EQ(Cell(6, 3).blockType(), T::_0_Null);
}

// ------------------------------------------------------- win, loss, warning

TEST_F(BoardTest, LifeInTheLastRowLosesBeforeTheTurnCounterRises) {
  // Row 11 is the last of the 12 rows. The loss is found at the start of MapMove, before the
  // counter is raised and before a move begins, so the round stays 0 and isMove is false.
  Put(11, 5, T::_1_Normal, 3);
  Draw();
  board->MapMove();
  EXPECT_FALSE(board->isMove);
  EXPECT_EQ(board->currShootRound(), 0);
  // The order is part of the check: the game is stopped, the aim line hidden and the balls halted
  // before the result is reported and the window opens.
  EXPECT_EQ(calls, (std::vector<std::string>{"setGameStart:0", "hideAimLine", "stopAllBall", "levelOver:0",
                                             "open:LoseChanceWindow"}));
}

// The block goes from row 10 to row 11 in the first advance, which brings the warning. The second
// MapMove then finds life in the last row and loses, leaving the round at 1.
TEST_F(BoardTest, WarningAfterAnAdvanceThenLossAtTheNextLanding) {
  Put(10, 5, T::_1_Normal, 3);
  Draw();
  int warnings = 0;
  auto token = GameSetting::BlockWarningEvent().Subscribe([&] { ++warnings; });
  board->MapMove();
  board->MapMoveEnd();
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(sounds, (std::vector<std::string>{"timeWarn"}));
  ASSERT_TRUE(board->blockTipsObj);
  EXPECT_TRUE(board->blockTipsObj->activeSelf());
  // One marker for each of the 11 columns.
  EXPECT_EQ(board->blockTips.size(), 11u);
  // One row below the visible board, blinking.
  EXPECT_FLOAT_EQ(board->blockTips[3]->transform().localPosition().y,
                  MapManager::Instance().GetCellPosition(12, 3).y);
  // The sprite's alpha is sampled 0.16 s into the blink, when it must already have dropped visibly
  // below full.
  auto* sprite = board->blockTips[3]->GetComponent<BlockSprite>();
  Frames(0.16);
  EXPECT_LT(sprite->color.a, 0.9f);
  board->MapMove();
  EXPECT_TRUE(Called("open:LoseChanceWindow"));
  EXPECT_EQ(board->currShootRound(), 1);
  // A new game reuses the markers made once.
  engine::GameObject* markers = board->blockTipsObj.get();
  // The marker object is created once and kept across games. Starting a new map only hides it, so
  // the pointer taken before stays valid and must compare equal afterwards.
  board->CreateMap();
  EXPECT_EQ(board->blockTipsObj.get(), markers);
  EXPECT_FALSE(markers->activeSelf());
  token->Release();
}

// With life only in row 10 the flag decides the answer. Passing true looks at row 11 alone and
// finds nothing; passing false includes row 10 and warns. Each call also shows or hides the
// markers to match its answer, and CheckGameOver does the same without declaring a loss.
TEST_F(BoardTest, DangerTestLooksAtTheLastTwoRowsBeforeAMoveAndTheLastOneAfter) {
  Put(10, 5, T::_1_Normal, 3);
  Draw();
  EXPECT_FALSE(board->CheckGameWarning(true));
  EXPECT_FALSE(board->blockTipsObj->activeSelf());
  EXPECT_TRUE(board->CheckGameWarning(false));
  EXPECT_TRUE(board->blockTipsObj->activeSelf());
  EXPECT_FALSE(board->CheckGameOver(true));  // not over: the markers follow the last row only
  EXPECT_FALSE(board->blockTipsObj->activeSelf());
}

TEST_F(BoardTest, DestroyingTheLastBlockWinsOneSecondLaterAndUnlocksTheNextLevel) {
  // The current level equals the highest one reached, which is what makes this win a new record:
  // the player's maximum is raised from 4 to 5.
  LevelManager::Instance().currLevel(4);
  maxLevel = 4;
  Put(3, 3, T::_1_Normal, 2);
  Put(3, 5, T::_21_AddOneBall);  // add-ball and fixed blocks do not hold the win up
  Put(4, 7, T::_20_Dead);
  Draw();
  engine::LogCapture log;
  // Takes the block's whole life of 2, so the level total falls to 0 although an add-ball cell and
  // a dead block are still on the board. The win is logged immediately, while the window waits
  // about a second.
  board->SubBlockLife(View(3, 3), 2);
  EXPECT_EQ(board->currAllLife(), 0);
  EXPECT_TRUE(log.Contains("游戏胜利"));
  EXPECT_FALSE(Called("open:GameWinWindow"));
  Frames(1.05);
  EXPECT_TRUE(board->isGameWin);
  EXPECT_EQ(calls, (std::vector<std::string>{"setGameStart:0", "hideAimLine", "stopAllBall", "newBreak:1",
                                             "setPlayerMaxLevel:5", "levelOver:1", "open:GameWinWindow"}));
  EXPECT_TRUE(board->CheckGameOver(false));  // once won, always over
  EXPECT_EQ(Count("open:GameWinWindow"), 1);
  // The first call opens the window again and the second adds nothing, so the stored action is
  // used up by one run.
  board->ExecuteGameOverAction();
  EXPECT_EQ(Count("open:GameWinWindow"), 2);
  board->ExecuteGameOverAction();
  EXPECT_EQ(Count("open:GameWinWindow"), 2);
}

// In this mode the first advance ends the game even though the only block stands far up at row 2.
// Clearing the board before that counts as a win, reported with levelOver:1, but there is no
// record to break.
TEST_F(BoardTest, HundredModeLosesAtTheFirstAdvanceAndWinsWhenCleared) {
  mode = GameMode::Hundred;
  Put(2, 2, T::_1_Normal, 3);
  Draw();
  board->MapMove();
  EXPECT_EQ(calls.back(), "open:GameLoseWindow");
  EXPECT_TRUE(Called("levelOver:0"));

  // Both halves expect the lose window as the last call, so the first game's entries must go or a
  // stale one could satisfy the second check.
  calls.clear();
  board->CreateMap();
  Blank(12);
  Put(2, 2, T::_1_Normal, 3);
  Draw();
  board->SubBlockLife(View(2, 2), 3);
  Frames(1.05);
  EXPECT_TRUE(Called("levelOver:1"));
  EXPECT_EQ(calls.back(), "open:GameLoseWindow");  // the endless modes end on the lose window
  EXPECT_FALSE(Called("newBreak:1"));
}

// The total reads 0 although the top row holds blocks, so in this mode it cannot stand for a
// cleared board, and CheckGameWin must answer false regardless.
TEST_F(BoardTest, InfiniteModeNeverWinsAndRefillsTheTopRow) {
  mode = GameMode::Infinite;
  board->CreateMap();
  EXPECT_EQ(Rows(), 12);
  EXPECT_EQ(board->currAllLife(), 0);
  int blocks = 0;
  // The comparison adds 1 for a filled cell and 0 for an empty one. At least 5 of the 11 columns
  // must be filled, both now and after the advance has pushed the row down.
  for (int c = 0; c < 11; ++c) blocks += Cell(0, c).blockType() != T::_0_Null;
  EXPECT_GE(blocks, 5);
  board->DrawMap(true);
  EXPECT_EQ(board->currMapRandomBlock, 0);  // no gifts outside Normal mode
  board->MapMove();
  board->MapMoveEnd();
  EXPECT_FALSE(board->CheckGameWin());
  blocks = 0;
  for (int c = 0; c < 11; ++c) blocks += Cell(0, c).blockType() != T::_0_Null;
  EXPECT_GE(blocks, 5);
  EXPECT_EQ(board->currShootRound(), 1);
}

// ---------------------------------------------------------------- red packet

TEST_F(BoardTest, RedPacketCheckAfterACalmAdvanceCountsTheLevelsPackets) {
  // The block only reaches row 4 in two advances, so neither ends in a warning or a loss and the
  // red packet step runs both times.
  int checks = 0;
  board->hooks.checkRedPacket = [&] { ++checks; };
  Put(2, 2, T::_1_Normal, 3);
  Draw();
  board->MapMove();
  board->MapMoveEnd();
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(LevelManager::Instance().LevelRedPacket(), 1);

  // While a packet is marked, shots are not counted. The next advance resets the shot count and
  // clears the mark, after which counting is allowed again.
  board->isHaveRedPacket = true;
  EXPECT_FALSE(board->CanCountRedPacketShootCount());
  board->MapMove();
  board->MapMoveEnd();
  EXPECT_TRUE(Called("resetRedPacketShootCount"));
  EXPECT_FALSE(board->isHaveRedPacket);
  EXPECT_TRUE(board->CanCountRedPacketShootCount());
  EXPECT_EQ(LevelManager::Instance().LevelRedPacket(), 1);  // cleared to 0, then this advance's +1
}

// ------------------------------------------------------------------- damage

TEST_F(BoardTest, BombDestroyedByABombExplodesInTurn) {
  // The ball takes the first bomb's single point. Its blast empties the neighbours whatever their
  // life, including the second bomb with 50, which then explodes as well and reaches (4,6). The
  // cell at (5,7) is two columns from the second bomb and keeps its 40.
  Put(5, 4, T::Bomb, 1);
  Put(5, 5, T::Bomb, 50);
  Put(5, 3, T::_1_Normal, 40);  // next to the first bomb
  Put(4, 6, T::_1_Normal, 40);  // next to the second only
  Put(5, 7, T::_1_Normal, 40);  // two cells from the second: untouched
  Draw();
  View(5, 4)->OnTriggerBall(FakeBall(0), {0, 1});
  EXPECT_EQ(Cell(5, 4).remainLife(), 0);
  EXPECT_EQ(Cell(5, 5).remainLife(), 0);
  EXPECT_EQ(Cell(5, 3).remainLife(), 0);
  EXPECT_EQ(Cell(4, 6).remainLife(), 0);
  EXPECT_EQ(Cell(5, 7).remainLife(), 40);
  EXPECT_FALSE(View(5, 5)->gameObject()->activeSelf());
  EXPECT_EQ(scores.size(), 4u);  // each destroyed block scores once
}

// Of the 3 x 3 area around (11,10) only four cells exist, so the blast must clip its rows and
// columns at the edge. Destroyed cells keep their type at life 0, which is why the bomb and its
// three neighbours are still listed.
TEST_F(BoardTest, BombInTheCornerHitsOnlyTheCellsOnTheBoard) {
  Put(11, 10, T::Bomb, 1);
  Put(11, 9, T::_1_Normal, 5);
  Put(10, 9, T::_1_Normal, 5);
  Put(10, 10, T::_1_Normal, 5);
  Draw();
  engine::LogCapture log;
  View(11, 10)->OnTriggerBall(FakeBall(0), {1, 0});
  EXPECT_TRUE(log.Contains("SubOneBombLife row11: column 10"));
  EXPECT_EQ(Cell(11, 9).remainLife(), 0);
  EXPECT_EQ(Cell(10, 9).remainLife(), 0);
  EXPECT_EQ(Cell(10, 10).remainLife(), 0);
  // Cells still holding a type afterwards are listed: the 2 x 2 inside the board.
  int listed = 0;
  // Tests for a prefix. The digit at its end keeps out the opening log line, which has a space in
  // that place.
  for (const auto& line : log.Lines())
    if (line.text.rfind("SubOneBombLife1", 0) == 0) ++listed;
  EXPECT_EQ(listed, 4);
}

TEST_F(BoardTest, MaskedAndFixedBlocksTakeNothing) {
  // An odd round puts the mask on the block at (3,3). The row damage of 2 then changes only the
  // normal block, from 5 to 3, in the record as well as in the view.
  board->currShootRound(1);
  Put(3, 3, T::_12_OddCantMove, 5);
  Put(3, 4, T::_20_Dead);
  Put(3, 5, T::_1_Normal, 5);
  Draw();
  board->SubOneRowLife(3, 2);
  EXPECT_EQ(Cell(3, 3).remainLife(), 5);
  EXPECT_EQ(Cell(3, 4).remainLife(), 1);
  EXPECT_EQ(Cell(3, 5).remainLife(), 3);
  EXPECT_EQ(View(3, 5)->life(), 3);
}

TEST_F(BoardTest, RowAndColumnDamageAndTheLastLiveRow) {
  Put(2, 1, T::_1_Normal, 9);
  Put(2, 8, T::_1_Normal, 9);
  Put(7, 8, T::_1_Normal, 9);
  Put(9, 3, T::_1_Normal, 9);
  Draw();
  // Column 8 loses 4 in both of its blocks, 9 to 5, while the block in column 1 is untouched.
  board->SubOneColumnLife(8, 4);
  EXPECT_EQ(Cell(2, 8).remainLife(), 5);
  EXPECT_EQ(Cell(7, 8).remainLife(), 5);
  EXPECT_EQ(Cell(2, 1).remainLife(), 9);
  ASSERT_TRUE(board->GetLastRowYPos().has_value());
  // The position belongs to the row as a whole, so the view of an empty cell in row 9 serves as
  // the reference.
  EXPECT_FLOAT_EQ(*board->GetLastRowYPos(), View(9, 0)->transform().position().y);
  board->SubLastRowAllLife();
  EXPECT_EQ(Cell(9, 3).remainLife(), 0);
  // A negative row counts back from the bottom: 12 rows minus 10 gives row 2.
  board->SubOneRowAllLife(-10);  // visible row 2
  EXPECT_EQ(Cell(2, 1).remainLife(), 0);
  EXPECT_EQ(Cell(2, 8).remainLife(), 0);
  // Takes 10 from a block with 5 left. The life stops at 0 instead of going negative, and with no
  // live row remaining GetLastRowYPos returns no value.
  board->SubAllBlocksLife(10);
  EXPECT_EQ(Cell(7, 8).remainLife(), 0);
  EXPECT_FALSE(board->GetLastRowYPos().has_value());
}

TEST_F(BoardTest, UncountedBlocksDoNotLowerTheLevelTotal) {
  // This type has life but is left out of the level total, so the total is 5 and not 10, and
  // damage to it must not be subtracted either. Otherwise the total would reach zero while counted
  // blocks remain.
  Put(2, 2, T::ShiZiDestroy, 5);
  Put(2, 3, T::_1_Normal, 5);
  Draw();
  ASSERT_EQ(board->currAllLife(), 5);
  board->SubBlockLife(View(2, 2), 2);
  EXPECT_EQ(board->currAllLife(), 5);
}

// Lives come from the level file as any int: a double-life block and the
// level total saturate instead of overflowing.
TEST_F(BoardTest, HugeLivesSaturateInTheCellAndTheLevelTotal) {
  Put(2, 2, T::_1_Normal, INT_MAX);
  Put(2, 3, T::_1_Normal, INT_MAX);
  // Doubling this value gives 2147483648, one more than an int can hold, so the cell is capped at
  // INT_MAX.
  Put(2, 4, T::_2_NormalDoubleLife, INT_MAX / 2 + 1);
  Draw();
  EXPECT_EQ(Cell(2, 4).remainLife(), INT_MAX);
  EXPECT_EQ(board->currAllLife(), INT_MAX);
  board->SubBlockLife(View(2, 2), 10);
  // The total was capped when it was summed, so damage is taken from the cap and not from the true
  // sum.
  EXPECT_EQ(board->currAllLife(), INT_MAX - 10);
}

TEST_F(BoardTest, HaveLifeTargetsSkipEmptyAddBallFixedDeadAndTheCaller) {
  Put(1, 1, T::_1_Normal, 3);
  Put(1, 2, T::_21_AddOneBall);
  Put(1, 3, T::ShiZiRotateWood);
  Put(1, 4, T::OneMissile, 3);
  Put(2, 5, T::Bomb, 2);
  Draw();
  // The argument is a type to leave out, here the caller's own, so the missile at (1,4) is skipped
  // although it has 3 life. Results come in row order.
  std::vector<Block*> targets = board->GetHaveLifeBlock(T::OneMissile);
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(targets[0], View(1, 1));
  EXPECT_EQ(targets[1], View(2, 5));
}

// ------------------------------------------------------------------- gifts

TEST_F(BoardTest, GiftsNeverLandOnTheLastRowOrOnCoveredCells) {
  // Placement is random, so 60 seeds are tried and the failing one is printed for replay. With 14
  // rows the visible window starts at row 2 and the last row is 13; a gift may land on neither row
  // 13 nor a cell covered by the large block.
  for (uint64_t seed = 1; seed <= 60; ++seed) {
    engine::Random::InitState(seed);
    Blank(14);
    Put(3, 0, T::_1_Normal, 5);
    Put(12, 1, T::Block2x2, 5);  // covers (12,2), (11,1), (10,1)
    Put(12, 5, T::_1_Normal, 5);
    board->DrawMap(true);
    std::set<std::pair<int, int>> covered{{12, 2}, {11, 1}, {10, 1}};
    ASSERT_GE(board->currMapRandomMaxBlock, 1);
    ASSERT_LE(board->currMapRandomMaxBlock, 2);
    EXPECT_EQ(board->currMapRandomBlock, static_cast<int>(board->propsRandomBlockData.size()));
    // There are plenty of free cells here, so the drawn quota of one or two gifts must be filled
    // completely.
    EXPECT_EQ(board->currMapRandomBlock, board->currMapRandomMaxBlock);
    for (const BlockDataPtr& gift : board->propsRandomBlockData) {
      EXPECT_LT(gift->rowIndex(), Rows() - 1) << "seed " << seed;
      EXPECT_FALSE(covered.count({gift->rowIndex(), gift->columnIndex()})) << "seed " << seed;
      EXPECT_GE(gift->rowIndex(), 2);  // inside the visible window
      EXPECT_TRUE(gift->isGift);
      const std::set<int> kinds{T::_7_HorizontalRay, T::_8_VerticalRay, T::_21_AddOneBall,
                                T::_22_AddTwoBall,   T::_23_AddThreeBall, T::_24_RandomDirBall};
      EXPECT_TRUE(kinds.count(gift->blockType()));
      EXPECT_TRUE(View(gift->rowIndex(), gift->columnIndex())->giftEffect->activeSelf());
    }
  }
}

TEST_F(BoardTest, NoGiftWithoutAFreeCellInTheLiveRows) {
  Put(11, 0, T::_1_Normal, 5);  // the only live row is the last one
  board->DrawMap(true);
  EXPECT_EQ(board->currMapRandomBlock, 0);
  EXPECT_TRUE(board->propsRandomBlockData.empty());
}

// ----------------------------------------------------------- undo and rows

TEST_F(BoardTest, BackLastMapRestoresBoardBallsAndScoreOfTheTurnStart) {
  Put(3, 3, T::_1_Normal, 5);
  Put(3, 4, T::_1_Normal, 2);
  ballCount = 42;
  Draw();  // the turn starts here
  // Changed after the snapshot on purpose: the undo has to bring back 42 balls, not 45.
  ballCount = 45;  // an add-ball block paid out meanwhile
  board->SubBlockLife(View(3, 3), 3);
  board->SubBlockLife(View(3, 4), 2);
  // The two hits take 3 and 2 from a total of 7. The second one destroys its block and hides the
  // view, which the undo must show again.
  EXPECT_EQ(board->currAllLife(), 2);
  board->BackLastMap(false);
  EXPECT_EQ(Cell(3, 3).remainLife(), 5);
  EXPECT_EQ(Cell(3, 4).remainLife(), 2);
  EXPECT_EQ(View(3, 4)->life(), 2);
  EXPECT_TRUE(View(3, 4)->gameObject()->activeSelf());
  EXPECT_EQ(board->currAllLife(), 7);
  EXPECT_EQ(calls, (std::vector<std::string>{"backLaunchPoint", "backToRoundStartScore", "stopAllBall",
                                             "createBall:42"}));
  // The snapshot survives the restore: undoing again gives the same board.
  board->SubBlockLife(View(3, 3), 5);
  board->BackLastMap(false);
  EXPECT_EQ(Cell(3, 3).remainLife(), 5);
}

// The used ray waits on needRemoveBlocks. If the undo kept that entry, the next advance would
// clear the restored ray instead of moving it from row 3 to row 4.
TEST_F(BoardTest, UndoAlsoForgetsTheBlocksUsedInTheUndoneTurn) {
  Put(3, 3, T::_7_HorizontalRay);
  Put(3, 6, T::_1_Normal, 5);
  Draw();
  View(3, 3)->OnTriggerBall(FakeBall(0), {0, 1});
  ASSERT_EQ(board->needRemoveBlocks.size(), 1u);
  board->BackLastMap(false);
  EXPECT_TRUE(board->needRemoveBlocks.empty());
  board->MapMove();
  board->MapMoveEnd();
  EXPECT_EQ(Cell(4, 3).blockType(), T::_7_HorizontalRay);  // the restored ray moved on with the board
}

// The second MapMove completes the pending advance before it starts its own, so no step is lost:
// row 3 to 4, then 4 to 5, with the counter at 2.
TEST_F(BoardTest, SecondTurnEndDuringAnAdvanceFinishesTheFirstOne) {
  Put(3, 0, T::_1_Normal, 4);
  Draw();
  board->MapMove();
  board->MapMove();
  board->MapMoveEnd();
  EXPECT_EQ(board->currShootRound(), 2);
  EXPECT_EQ(Cell(5, 0).blockType(), T::_1_Normal);
}

TEST_F(BoardTest, AddOneNullRowInsertsBelowTheGivenRow) {
  Put(0, 0, T::_1_Normal, 1);
  Put(5, 0, T::_1_Normal, 2);
  Put(11, 0, T::_1_Normal, 3);
  // The new row gets index 5, so old row 5 becomes 6 and old row 11 becomes 12, while rows 0 to 4
  // keep their place.
  board->AddOneNullRow(4);
  ASSERT_EQ(Rows(), 13);
  EXPECT_EQ(Cell(0, 0).remainLife(), 1);
  EXPECT_EQ(Cell(5, 0).blockType(), T::_0_Null);
  EXPECT_EQ(Cell(6, 0).remainLife(), 2);
  EXPECT_EQ(Cell(12, 0).remainLife(), 3);
  for (int r = 0; r < Rows(); ++r)
    for (int c = 0; c < 11; ++c) {
      // Records store their own row and column, so the rows below the insertion have to be
      // renumbered.
      EXPECT_EQ(Cell(r, c).rowIndex(), r);
      EXPECT_EQ(Cell(r, c).columnIndex(), c);
    }
  board->AddOneNullRow(-1);  // appended at the bottom: the window moves up
  ASSERT_EQ(Rows(), 14);
  EXPECT_EQ(Cell(13, 0).blockType(), T::_0_Null);
  Draw();
  // With 14 rows the window skips the first two, so window row 10 shows board row 12.
  EXPECT_EQ(board->currBlockDatas[10][0].get(), &Cell(12, 0));

  engine::LogCapture log;
  // An index beyond the board changes nothing and is only logged.
  board->AddOneNullRow(20);
  EXPECT_EQ(Rows(), 14);
  EXPECT_TRUE(log.ContainsSubstring("AddOneNullRow: row 20"));
}

// A new map made during the delay must cancel it, or the old advance would end on the new board.
// One second is well past the delay; no report of an unfilled cell may appear and the counter
// stays 0.
TEST_F(BoardTest, ClearMapCancelsAPendingAdvance) {
  Put(3, 0, T::_1_Normal, 4);
  Draw();
  board->MapMove();
  engine::LogCapture log;
  board->CreateMap();
  EXPECT_FALSE(board->isMove);
  Frames(1.0);
  EXPECT_FALSE(log.ContainsSubstring("刷新移动砖块数据报空"));
  EXPECT_EQ(board->currShootRound(), 0);
}

TEST_F(BoardTest, VisibleWindowIsTheLastTwelveRowsPaddedAbove) {
  // Five rows in a window of twelve leave seven padding rows on top, so board row 0 appears at
  // window row 7. The views use the same window index, also in their names.
  Blank(5);
  Put(0, 0, T::_1_Normal, 1);
  Draw();
  ASSERT_EQ(board->currBlockDatas.size(), 12u);
  EXPECT_EQ(board->currBlockDatas[7][0].get(), &Cell(0, 0));
  EXPECT_EQ(board->currBlockDatas[6][0]->blockType(), T::_0_Null);
  EXPECT_EQ(board->mapBlocks[7][0]->blockData.get(), &Cell(0, 0));
  EXPECT_EQ(board->mapBlocks[7][0]->gameObject()->name(), "7:0");
}

TEST_F(BoardTest, TurnCounterNeverBelowZero) {
  board->currShootRound(-3);
  EXPECT_EQ(board->currShootRound(), 0);
}

// Runs the whole path from level text to board: configuration first, then the map data, then
// CreateMap. The double-life cell turns the 4 from the text into 8, and an empty row is added
// below the two loaded ones.
TEST_F(BoardTest, CreateMapBuildsTheLoadedLevel) {
  engine::Resources::Override("map/gamedata_savelv", "1, 30, 8\n");
  const std::string types = "14,0,0,0,0,0,0,0,0,0,0,\n0,0,0,0,0,0,0,0,0,0,2,\n";
  const std::string lives = "3,0,0,0,0,0,0,0,0,0,0,\n0,0,0,0,0,0,0,0,0,0,4,\n";
  engine::Resources::Override("map/mapdata1", level_test::MapText(types, lives));
  LevelManager::Instance().currLevel(1);
  ASSERT_TRUE(LevelManager::Instance().LoadLevelConfig());
  ASSERT_TRUE(LevelManager::Instance().LoadMapData({1.0f, 0}));
  board->CreateMap();
  engine::Resources::ClearOverrides();
  ASSERT_EQ(Rows(), 3);  // two rows and the appended empty one
  // Read from the record instead of being assumed, so the total below holds whatever life this
  // cell was given.
  const int bomb = Cell(0, 0).remainLife();
  EXPECT_EQ(Cell(1, 10).blockType(), T::_2_NormalDoubleLife);
  EXPECT_EQ(Cell(1, 10).remainLife(), 8);
  EXPECT_EQ(board->currAllLife(), bomb + 8);
  EXPECT_EQ(board->mapBlocks.size(), 12u);
}

}  // namespace
}  // namespace board_test
