/*
 * Pins the block type catalogue: a table gives the expected traits for each defined id, and the
 * tests compare it with what BlockType and BlockData answer. The first test initialises a block
 * from each row and checks its life, predicates and extent; the second walks the ids between the
 * rows and expects the default answers. The last two cover destroy actions and the range listing.
 * The table is the shared reference, so a type added to the catalogue needs a row here too, or the
 * test of undefined ids will trip over it.
 */
#include <gtest/gtest.h>

#include <set>

#include "game/block_data.h"
#include "game/block_type.h"

namespace {

// One expected catalogue row. The extent is counted in cells, width before height, in the same
// order as the fields of BlockOffset.
struct TypeRow {
  int id;
  const char* name;
  int lifeFor5;  // initial life for a file life of 5
  // In order: counts towards the level's life total, lets balls through, stays put when the board
  // moves, is a skip block for moves, and belongs to isAllLifeBlock. Two of them are stored
  // inverted: pass is compared with !BlockCanReflect and stays with !BlockCanMove.
  bool total, pass, stays, skip, fixed;
  int width, height;
};

// The catalogue as the board and the block views rely on it.
const TypeRow kTypes[] = {
    {0, "_0_Null", 0, false, false, false, false, false, 0, 0},
    {1, "_1_Normal", 5, true, false, false, false, false, 1, 1},
    {2, "_2_NormalDoubleLife", 10, true, false, false, false, false, 1, 1},
    {3, "_3_Triangle1", 5, true, false, false, false, false, 1, 1},
    {4, "_4_Triangle2", 5, true, false, false, false, false, 1, 1},
    {5, "_5_Triangle3", 5, true, false, false, false, false, 1, 1},
    {6, "_6_Triangle4", 5, true, false, false, false, false, 1, 1},
    {7, "_7_HorizontalRay", 0, false, true, false, false, false, 1, 1},
    {8, "_8_VerticalRay", 0, false, true, false, false, false, 1, 1},
    {9, "HorizontalDestroy", 5, true, false, false, false, false, 1, 1},
    {10, "_10_CantMove", 5, true, false, true, false, false, 1, 1},
    {11, "_11_CantMoveDoubleLife", 10, true, false, true, false, false, 1, 1},
    {12, "_12_OddCantMove", 5, true, false, true, false, false, 1, 1},
    {13, "_13_EvenCantMove", 5, true, false, false, false, false, 1, 1},
    {14, "Bomb", 5, true, false, false, false, false, 1, 1},
    {16, "_16_Odd", 5, true, false, false, false, false, 1, 1},
    {17, "_17_Even", 5, true, false, false, false, false, 1, 1},
    {18, "ShiZiDestroy", 5, false, false, false, false, false, 1, 1},
    {19, "ShiZiRay", 5, false, true, false, false, false, 1, 1},
    {20, "_20_Dead", 1, false, false, true, false, true, 1, 1},
    {21, "_21_AddOneBall", 0, false, true, false, false, false, 1, 1},
    {22, "_22_AddTwoBall", 0, false, true, false, false, false, 1, 1},
    {23, "_23_AddThreeBall", 0, false, true, false, false, false, 1, 1},
    {24, "_24_RandomDirBall", 0, false, false, false, false, false, 1, 1},
    {25, "_25_DiamondReward", 5, true, false, false, false, false, 1, 1},
    {26, "_26_RedPacketReward", 5, true, false, false, false, false, 1, 1},
    {51, "ShiZiRotateWood", 1, false, false, true, true, true, 1, 1},
    {52, "YiZiRotateWood", 1, false, false, true, true, true, 1, 1},
    {56, "Rotate360Shoot", 1, false, false, false, false, true, 1, 1},
    {57, "SanJiaoRotateWood", 1, false, false, true, true, true, 1, 1},
    {58, "OneMissile", 5, false, false, false, false, false, 1, 1},
    {59, "ThreeMissile", 5, false, false, false, false, false, 1, 1},
    {60, "BlackHoleIn", 1, false, false, false, false, true, 1, 1},
    {61, "BlackHoleOut", 1, false, false, false, false, true, 1, 1},
    {62, "Flash", 5, true, false, false, false, false, 1, 1},
    {102, "Block1x2", 5, true, false, false, false, false, 1, 2},
    {103, "Block1x3", 5, true, false, false, false, false, 1, 3},
    {104, "Block1x4", 5, true, false, false, false, false, 1, 4},
    {105, "Block1x5", 5, true, false, false, false, false, 1, 5},
    {106, "Block1x6", 5, true, false, false, false, false, 1, 6},
    {107, "Block1x7", 5, true, false, false, false, false, 1, 7},
    {201, "Block2x1", 5, true, false, false, false, false, 2, 1},
    {202, "Block2x2", 5, true, false, false, false, false, 2, 3},
    {203, "Block2x3", 5, true, false, false, false, false, 2, 3},
    {301, "Block3x1", 5, true, false, false, false, false, 3, 1},
    {303, "Block3x3", 5, true, false, false, false, false, 3, 3},
    {401, "Block4x1", 5, true, false, false, false, false, 4, 1},
    {404, "Block4x4", 5, true, false, false, false, false, 4, 4},
    {501, "Block5x1", 5, true, false, false, false, false, 5, 1},
    {601, "Block6x1", 5, true, false, false, false, false, 6, 1},
    {701, "Block7x1", 5, true, false, false, false, false, 7, 1},
    {801, "Block8x1", 5, true, false, false, false, false, 8, 1},
    {901, "Block9x1", 5, true, false, false, false, false, 9, 1},
    {1001, "Block10x1", 5, true, false, false, false, false, 10, 1},
};

TEST(BlockType, EveryCatalogueEntryHasItsTraitsExtentAndInitialLife) {
  for (const TypeRow& t : kTypes) {
    SCOPED_TRACE(t.name);
    EXPECT_TRUE(BlockType::IsDefined(t.id));
    EXPECT_EQ(BlockType::Name(t.id), t.name);
    BlockData d(3, 4);
    // The type decides what becomes of the file life of 5: id 1 keeps 5, id 2 doubles it to 10, id
    // 20 takes 1 and id 21 takes 0.
    d.Init(t.id, 5, false);
    EXPECT_EQ(d.allLife(), t.lifeFor5);
    EXPECT_EQ(d.remainLife(), t.lifeFor5);
    // Easily confused with isAllLifeBlock below: this one follows the total column, the other the
    // fixed column, and no row sets both.
    EXPECT_EQ(BlockData::isCalcAllLifeBlock(d), t.total);
    EXPECT_EQ(BlockData::BlockCanReflect(d), !t.pass);
    // The reflect rule is asked twice, once through the block and once by bare type number, so the
    // two entry points cannot drift apart.
    EXPECT_EQ(BlockData::BlockTypeCanReflect(t.id), !t.pass);
    EXPECT_EQ(BlockData::BlockCanMove(d), !t.stays);
    EXPECT_EQ(BlockData::isCanMoveSkipBlock(d), t.skip);
    EXPECT_EQ(BlockData::isAllLifeBlock(d), t.fixed);
    // Id 24 also has ball in its name but lies outside 21 to 23, so it must answer false.
    EXPECT_EQ(BlockData::isAddBallBlock(d), t.id >= 21 && t.id <= 23);
    EXPECT_EQ(BlockType::GetBlockOffsetByType(t.id), (BlockOffset{t.width, t.height}));
    // Stops the test here when the extent is empty, because the next line dereferences it.
    ASSERT_TRUE(d.blockOffset);
    EXPECT_EQ(*d.blockOffset, (BlockOffset{t.width, t.height}));
    // In the table the ids up to 62 cover at most one cell and those from 102 on cover several, so
    // the number alone gives the expected answer.
    EXPECT_EQ(BlockType::IsMultiCell(t.id), t.id >= 102);
  }
}

// An unknown id acts as a plain movable, reflecting block of one cell that is left out of the life
// total.
TEST(BlockType, IdsOutsideTheCatalogueTakeTheDefaults) {
  std::set<int> defined;
  for (const TypeRow& t : kTypes) defined.insert(t.id);
  // Starts below zero and ends beyond 1001, the last row, so negative ids, gaps such as 15 or 27
  // to 50, and ids past the end are covered.
  for (int id = -3; id <= 1100; ++id) {
    if (defined.count(id)) continue;
    SCOPED_TRACE(id);
    EXPECT_FALSE(BlockType::IsDefined(id));
    EXPECT_EQ(BlockType::Name(id), "");
    // This differs from id 0, which is defined and has an extent of 0 by 0.
    EXPECT_EQ(BlockType::GetBlockOffsetByType(id), (BlockOffset{1, 1}));
    BlockData d(0, 0);
    d.Init(id, 7, false);
    // Without a rule for the type, the file life passes through unchanged.
    EXPECT_EQ(d.remainLife(), 7);
    EXPECT_FALSE(BlockData::isCalcAllLifeBlock(d));
    EXPECT_TRUE(BlockData::BlockCanReflect(d));
    EXPECT_TRUE(BlockData::BlockCanMove(d));
    EXPECT_FALSE(BlockData::isCanMoveSkipBlock(d));
    EXPECT_FALSE(BlockData::isAllLifeBlock(d));
    EXPECT_FALSE(BlockType::IsMultiCell(id));
  }
}

TEST(BlockType, OnlyTheFiveDestroyTypesHaveAnAction) {
  for (const TypeRow& t : kTypes) {
    // Ray types 7, 8 and 19 and Flash, 62, are expected to answer false, although they too have
    // special names.
    bool expected = t.id == 9 || t.id == 14 || t.id == 18 || t.id == 58 || t.id == 59;
    EXPECT_EQ(BlockData::HasDestroyAction(t.id), expected) << t.name;
  }
}

}  // namespace

// The block view builds a graphic for each defined type: the list it walks
// must be exactly the numbers IsDefined() accepts, in order.
TEST(BlockTypeCatalogue, DefinedBetweenListsWhatIsDefinedInOrder) {
  // The pairs probe the edges: {0, 0} holds just the null type, {2, 150} crosses gaps, {900, 2000}
  // runs past the last id, and {5, 4} is reversed and must give an empty list.
  const std::pair<int, int> ranges[] = {{1, BlockType::Block10x1}, {0, 0}, {2, 150}, {900, 2000}, {5, 4}};
  for (auto [first, last] : ranges) {
    std::vector<int> want;
    for (int type = first; type <= last; ++type)
      if (BlockType::IsDefined(type)) want.push_back(type);
    EXPECT_EQ(BlockType::DefinedBetween(first, last), want) << first << ".." << last;
  }
}
