/*
 * Pins down how LevelData turns level text into rows of blocks: the text is split into a type
 * layer and a life layer, whose values are parsed, range-checked and, for lives, scaled, while one
 * or two type-1 cells may become diamonds. Rows are 11 cells wide, so value i lands in row i / 11,
 * column i % 11. Diamonds are drawn from the global engine::Random, which has to be seeded before
 * InitLayerData where the draw matters. Other tests cover the integer and rounding helpers, the
 * star thresholds and the one-line ball and star config.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>

#include "game/block_type.h"
#include "game/level_data.h"
#include "level_test_util.h"
#include "platform/log.h"

namespace {

using level_test::MapText;
using level_test::Values;

class LevelDataTest : public testing::Test {
 protected:
  void SetUp() override { engine::Log::SetEcho(false); }
};

// Consecutive values make a cell's content equal to its index plus the offset, so a swapped row or
// column shows up at once.
std::vector<int> Range22(int offset) {
  std::vector<int> v;
  for (int i = 0; i < 22; ++i) v.push_back(offset + i);
  return v;
}

TEST_F(LevelDataTest, TwentyTwoValuesGiveTwoRowsAndAZeroRow) {
  std::vector<int> types(22, 2);  // no type-1 cells, so no diamonds interfere
  types[0] = 3;
  types[21] = 14;
  LevelData data;
  ASSERT_TRUE(data.InitLayerData(MapText(Values(types), Values(Range22(0))), 1.0f));
  ASSERT_EQ(data.layer1Data.size(), 3u);
  ASSERT_EQ(data.layer2Data.size(), 3u);
  EXPECT_EQ(data.layer1Data[0][0], 3);
  // Index 21 is row 21 / 11 = 1, column 21 % 11 = 10.
  EXPECT_EQ(data.layer1Data[1][10], 14);
  EXPECT_EQ(data.layer2Data[0][0], 0);
  EXPECT_EQ(data.layer2Data[0][10], 10);
  EXPECT_EQ(data.layer2Data[1][0], 11);
  EXPECT_EQ(data.layer2Data[1][10], 21);
  // Two full rows were read; the third is an extra row of zeros appended to both layers.
  EXPECT_EQ(data.layer1Data[2], std::vector<int>(11, 0));
  EXPECT_EQ(data.layer2Data[2], std::vector<int>(11, 0));
  for (const auto& row : data.layer1Data) EXPECT_EQ(row.size(), 11u);
}

TEST_F(LevelDataTest, TheValueAfterTheLastCommaIsNeverRead) {
  // The last value has no comma after it: it is lost and reads as 0.
  std::string types = Values(std::vector<int>(21, 2)) + "2";
  // The text still splits into 22 pieces at its 21 commas, so the second row counts as complete
  // although its last cell reads as 0.
  std::string lives = Values(std::vector<int>(21, 9)) + "9";
  LevelData data;
  ASSERT_TRUE(data.InitLayerData(MapText(types, lives), 1.0f));
  ASSERT_EQ(data.layer1Data.size(), 3u);
  EXPECT_EQ(data.layer1Data[1][9], 2);
  EXPECT_EQ(data.layer1Data[1][10], 0);
  EXPECT_EQ(data.layer2Data[1][9], 9);
  EXPECT_EQ(data.layer2Data[1][10], 0);
  // A partial last row is not read at all.
  LevelData partial;
  // 15 values fill one row; the other four are dropped, leaving that row plus the zero row.
  ASSERT_TRUE(partial.InitLayerData(MapText(Values(std::vector<int>(15, 2)), Values(std::vector<int>(15, 4))), 1));
  EXPECT_EQ(partial.layer1Data.size(), 2u);
}

TEST_F(LevelDataTest, BlanksLineBreaksAndCarriageReturnsAroundValuesAreAllowed) {
  // Eleven values, then a line break after the last comma. That tail is not parsed as a value, so
  // it cannot fail as a blank integer.
  std::string types = " 2 ,\r\n2,\t2,2,2,2,2,2,2,2, +2 ,\r\n";
  std::string lives = "1,\r\n 3 ,0,0,0,0,0,0,0,0,\n+4,";
  LevelData data;
  ASSERT_TRUE(data.InitLayerData(MapText(types, lives), 1.0f));
  EXPECT_EQ(data.layer1Data[0], std::vector<int>(11, 2));
  EXPECT_EQ(data.layer2Data[0][0], 1);
  EXPECT_EQ(data.layer2Data[0][1], 3);
  EXPECT_EQ(data.layer2Data[0][10], 4);
}

TEST_F(LevelDataTest, LivesAboveOneAreScaledWithBankersRounding) {
  const std::vector<int> lives = {0, 1, 2, 3, 5, 7, 10, 11, 0, 0, 0};
  LevelData data;
  ASSERT_TRUE(data.InitLayerData(MapText(Values(std::vector<int>(11, 2)), Values(lives)), 1.5f));
  // 3, 4.5, 7.5, 10.5, 15, 16.5
  EXPECT_EQ(data.layer2Data[0], (std::vector<int>{0, 1, 3, 4, 8, 10, 15, 16, 0, 0, 0}));
}

TEST(LevelText, ScaleLifeTable) {
  struct Case {
    int value;
    float factor;
    int expected;
  };
  // Lives of 1 and below bypass the factor, so 1 x 0.1 stays 1, while 2 x 0.25 = 0.5 is a tie and
  // rounds to the even 0.
  const Case cases[] = {
      {0, 2.5f, 0}, {1, 2.5f, 1}, {1, 0.1f, 1}, {-3, 2.0f, -3},  // 1 and below stay
      {2, 0.8f, 2},  {3, 0.8f, 2}, {5, 0.8f, 4},  {10, 0.8f, 8},  // the shipped default factor
      {2, 1.25f, 2}, {6, 1.25f, 8}, {10, 1.25f, 12}, {14, 1.25f, 18},  // 2.5, 7.5, 12.5, 17.5
      {3, 1.5f, 4},  {5, 1.5f, 8}, {2, 0.25f, 0},  {6, 0.25f, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(level_text::ScaleLife(c.value, c.factor), c.expected) << c.value << " x " << c.factor;
  }
  // 2000000000 x 1.5 is 3000000000, above the int maximum of 2147483647. This and a NaN factor
  // give no result instead of an undefined float-to-int conversion.
  EXPECT_FALSE(level_text::ScaleLife(2000000000, 1.5f));
  EXPECT_FALSE(level_text::ScaleLife(5, std::numeric_limits<float>::quiet_NaN()));
}

TEST(LevelText, ParseIntAcceptsOnlyWholeDecimalIntegers) {
  EXPECT_EQ(level_text::ParseInt("42"), 42);
  EXPECT_EQ(level_text::ParseInt(" \r\n-7\t"), -7);
  EXPECT_EQ(level_text::ParseInt("+8"), 8);
  // The whole text must be one number: leftovers after the digits, a blank between them, a lone or
  // doubled sign and a value too large for int are rejected alike.
  for (const char* bad : {"", "  ", "x", "4x", "4 2", "1.5", "+", "-", "+-3", "99999999999"}) {
    EXPECT_FALSE(level_text::ParseInt(bad)) << '"' << bad << '"';
  }
}

TEST_F(LevelDataTest, MalformedMapTextsFailWithTheReasonAndLeaveTheDataUnchanged) {
  const std::string row = Values(std::vector<int>(11, 2));
  struct Case {
    std::string text;
    std::string reason;
  };
  // Piece counts include the empty piece after the last comma, hence 12 for a life layer of 11
  // values. In the last case a cut after 24 bytes would split the first two-byte character, so the
  // text shown ends after the 23 letters.
  const std::vector<Case> cases = {
      {"", "1 piece(s) split at \"=\""},
      {"a=b=c=d", "4 piece(s) split at \"=\""},
      {MapText("2,2,2,", "1,1,1,"), "type layer holds no complete row"},
      {MapText(row + row, row), "life layer holds 12 values, the type layer needs 22"},
      {MapText("2,2,2,x,2,2,2,2,2,2,2,", row), "type layer row 0 column 3: \"x\" is not an integer"},
      {MapText(row + row, row + "1,1,,1,1,1,1,1,1,1,1,"), "life layer row 1 column 2: \"\" is not an integer"},
      {MapText(row, "3000000000,1,1,1,1,1,1,1,1,1,1,"), "life layer row 0 column 0: \"3000000000\""},
      {MapText(row, "2000000000,1,1,1,1,1,1,1,1,1,1,"), "life 2000000000 out of range after scaling"},
      // A negative life would count as no block: the level won with it standing.
      {MapText(row, "1,1,1,1,-3,1,1,1,1,1,1,"), "life layer row 0 column 4: life -3 is negative"},
      // Unknown types would be placed, drawn as nothing and never counted.
      {MapText("2,2,999,2,2,2,2,2,2,2,2,", row), "type layer row 0 column 2: 999 is not a block type"},
      {MapText("2,2,2,2,2,2,2,2,2,2,-1,", row), "type layer row 0 column 10: -1 is not a block type"},
      {MapText("2,2,2,2,2,2,2,2,2,15,2,", row), "type layer row 0 column 9: 15 is not a block type"},
      // The value shown is cut before a character, never inside one.
      {MapText("2,2,2," + std::string(23, 'a') + "\xC3\xA9\xC3\xA9,2,2,2,2,2,2,2,", row),
       "\"" + std::string(23, 'a') + "...\" is not an integer"},
  };
  // A valid level serves as the starting state, so a failed load that had already written part of
  // its result would differ from it.
  LevelData good;
  ASSERT_TRUE(good.InitLayerData(MapText(row, row), 1.0f));
  {
    // A negative life factor (a bad configuration record) would make every
    // life above 1 negative.
    LevelData data = good;
    std::string error;
    EXPECT_FALSE(data.InitLayerData(MapText(row, row), -0.5f, &error));
    // 2 x -0.5 = -1, and a scaled life below zero is refused just like one that overflows.
    EXPECT_NE(error.find("life layer row 0 column 0: life 2 out of range after scaling by -0.5"), std::string::npos)
        << error;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    LevelData data = good;
    std::string error;
    // The factor 1.5 matters for the life of 2000000000: it parses as an int and leaves the range
    // only once scaled.
    EXPECT_FALSE(data.InitLayerData(c.text, 1.5f, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // Some cases fail in the second row or in the life layer, after earlier values were accepted,
    // and even then neither layer may change.
    EXPECT_EQ(data.layer1Data, good.layer1Data);
    EXPECT_EQ(data.layer2Data, good.layer2Data);
  }
}

TEST_F(LevelDataTest, BlockCountAndStarThresholds) {
  std::vector<int> lives(22, 0);
  // Fills indexes 0, 3, ... 18 with 4 and 1 in turn. The lives add up to 19, so an expected count
  // of 7 shows that cells with life are counted, not their lives.
  for (int i = 0; i < 7; ++i) lives[i * 3] = i % 2 ? 1 : 4;
  LevelData data;
  ASSERT_TRUE(data.InitLayerData(MapText(Values(std::vector<int>(22, 2)), Values(lives)), 1.0f));
  EXPECT_EQ(data.GetBlockCount(), 7);

  struct Case {
    int count, multiple, three, two, one;
  };
  // Three stars need count * multiple; the other two columns match 70% and 5% of that, cut to
  // whole numbers. For 45 * 10 = 450 this gives 315 and 22 (from 22.5); for 19 the last one is
  // 0.95, so 0.
  const Case cases[] = {
      {45, 10, 450, 315, 22},
      {7, 3, 21, 14, 1},
      {0, 10, 0, 0, 0},
      {19, 1, 19, 13, 0},
  };
  for (const Case& c : cases) {
    LevelData d;
    d.blockAllCount = c.count;
    d.starMultiple = c.multiple;
    EXPECT_EQ(d.threeStarScore(), c.three);
    EXPECT_EQ(d.twoStarScore(), c.two);
    EXPECT_EQ(d.oneStarScore(), c.one);
  }
}

TEST(LevelConfigLine, BallCountAndStarMultiplier) {
  EXPECT_EQ(LevelData::ParseLevelBallNumConfig("12, 30, 8"), 30);
  EXPECT_EQ(LevelData::ParseLevelStarMultiConfig("12, 30, 8"), 8);
  EXPECT_EQ(LevelData::ParseLevelStarMultiConfig("12, 30, 8\r"), 8);  // CRLF files
  // Elements are split at single blanks, and a comma at an element's end is optional: the ball
  // count is element 1, the star multiplier element 2, and what follows is ignored.
  EXPECT_EQ(LevelData::ParseLevelBallNumConfig("x 30 8 extra"), 30);   // element 0 is not read
  // 1000 is the highest ball count accepted; the range includes both ends.
  EXPECT_EQ(LevelData::ParseLevelBallNumConfig("1, 1000, 8"), 1000);

  struct Bad {
    const char* line;
    // Selects the parser under test: true for the ball count, false for the star multiplier. The
    // line "12, 30" fails just for the latter.
    bool ballFails;
    const char* reason;
  };
  const Bad bad[] = {
      {"", true, "has no ball count"},
      {"12, 30", false, "has no star multiplier"},
      {"12,  30, 8", true, "ball count \"\" is not an integer"},  // two blanks: an empty element
      {"12, thirty, 8", true, "ball count \"thirty\" is not an integer"},
      {"12, 30, 8x", false, "star multiplier \"8x\" is not an integer"},
      {"12, 0, 8", true, "ball count 0 is not 1 to 1000"},
      {"12, -4, 8", true, "ball count -4 is not 1 to 1000"},
      {"12, 2147483647, 8", true, "ball count 2147483647 is not 1 to 1000"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.line);
    std::string error;
    auto value = b.ballFails ? LevelData::ParseLevelBallNumConfig(b.line, &error)
                             : LevelData::ParseLevelStarMultiConfig(b.line, &error);
    EXPECT_FALSE(value);
    EXPECT_NE(error.find(b.reason), std::string::npos) << error;
  }
}

// Types for a level whose type-1 cells are at the given indexes (others 2).
std::string TypesWithNormalsAt(const std::vector<int>& at, int count = 22) {
  std::vector<int> types(count, 2);
  for (int i : at) types[i] = 1;
  return Values(types);
}

TEST_F(LevelDataTest, OneNormalCellGetsADiamondOnlyWhenOneIsWanted) {
  std::vector<int> lives(22, 3);
  for (int wanted : {1, 2}) {
    SCOPED_TRACE(wanted);
    engine::LogCapture capture;
    // The seed is picked so that the next draw asks for this many diamonds, and it has to be set
    // right before InitLayerData consumes it.
    engine::Random::InitState(level_test::SeedWantingDiamonds(wanted));
    LevelData data;
    ASSERT_TRUE(data.InitLayerData(MapText(TypesWithNormalsAt({13}), Values(lives)), 1.0f));
    // Wanting two with a single type-1 cell yields none at all, not one.
    const int expected = wanted == 1 ? 1 : 0;
    EXPECT_EQ(data.currRandomDiamondNum, expected);
    EXPECT_EQ(data.currDiamondNum, expected);
    // Index 13 is row 1, column 2; the cell turns from 1 into 25, or stays 1 when no diamond is
    // placed.
    EXPECT_EQ(data.layer1Data[1][2], expected ? 25 : 1);
    EXPECT_EQ(data.layer2Data[1][2], 3);  // the life stays
    EXPECT_TRUE(capture.Contains("添加" + std::to_string(expected) + "个钻石块"));
  }
}

TEST_F(LevelDataTest, ALevelWithoutNormalCellsGetsNoDiamonds) {
  engine::LogCapture capture;
  LevelData data;
  // No seed is needed: whether one or two diamonds are wanted, there is no type-1 cell to take
  // them.
  ASSERT_TRUE(data.InitLayerData(MapText(TypesWithNormalsAt({}), Values(std::vector<int>(22, 3))), 1.0f));
  EXPECT_EQ(data.currDiamondNum, 0);
  EXPECT_EQ(data.currRandomDiamondNum, 0);
  EXPECT_TRUE(capture.Contains("添加0个钻石块"));
  for (const auto& row : data.layer1Data)
    for (int type : row) EXPECT_NE(type, BlockType::_25_DiamondReward);
}

TEST_F(LevelDataTest, DiamondsReplaceDistinctNormalCellsChosenUniformly) {
  // Includes the first and last cell of both rows (0, 10, 11, 21), where an index error in the
  // choice would show.
  const std::vector<int> normals = {0, 4, 10, 11, 17, 21};
  std::set<int> everChosen;
  for (uint64_t seed = 1; seed <= 200; ++seed) {
    engine::Random::InitState(seed);
    LevelData data;
    ASSERT_TRUE(data.InitLayerData(MapText(TypesWithNormalsAt(normals), Values(std::vector<int>(22, 5))), 1.0f));
    // Six type-1 cells are enough for either draw, so here the number placed is never reduced to
    // 0.
    ASSERT_TRUE(data.currRandomDiamondNum == 1 || data.currRandomDiamondNum == 2);
    int diamonds = 0;
    for (int i = 0; i < 22; ++i) {
      int type = data.layer1Data[i / 11][i % 11];
      bool isNormal = std::find(normals.begin(), normals.end(), i) != normals.end();
      if (type == 25) {
        ASSERT_TRUE(isNormal) << i;
        everChosen.insert(i);
        ++diamonds;
      } else {
        // Cells that were not chosen keep their type, so the replacement touches nothing else.
        EXPECT_EQ(type, isNormal ? 1 : 2);
      }
    }
    // Also proves that the picks are distinct: two diamonds landing on the same cell would leave
    // one 25 on the board against a count of 2.
    EXPECT_EQ(diamonds, data.currRandomDiamondNum);
    EXPECT_EQ(data.currDiamondNum, diamonds);
  }
  // Over 200 seeds each of the six cells must have been picked at least once; a choice that skips
  // the first or last candidate would leave the set at 5.
  EXPECT_EQ(everChosen.size(), normals.size());
}

}  // namespace
