#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "game/level_data.h"
#include "platform/log.h"
#include "platform/random.h"
#include "tools/levelgen/board.h"

namespace {

using levelgen::BoardProblems;
using levelgen::LevelBoard;

// A 14-row board: rows 0..2 are above the first screen, 12 and 13 must stay
// empty, one plain block at row 5 keeps the level winnable.
LevelBoard Base() {
  LevelBoard board;
  board.Resize(14);
  board.types[5][0] = 1;
  board.lives[5][0] = 3;
  return board;
}

void Put(LevelBoard& b, int r, int c, int type, int life) {
  b.types[r][c] = type;
  b.lives[r][c] = life;
}

std::string Joined(const std::vector<std::string>& problems) {
  std::string s;
  for (const auto& p : problems) s += p + "\n";
  return s;
}

struct RuleCase {
  const char* name;
  std::function<void(LevelBoard&)> edit;
  const char* expected;  // part of the problem text; nullptr: no problem
};

class BoardRules : public testing::TestWithParam<RuleCase> {};

TEST_P(BoardRules, FlagsExactlyTheBrokenRule) {
  LevelBoard board = Base();
  GetParam().edit(board);
  std::vector<std::string> problems = BoardProblems(board.TypeLayer(), board.LifeLayer());
  if (!GetParam().expected) {
    EXPECT_TRUE(problems.empty()) << Joined(problems);
  } else {
    ASSERT_EQ(problems.size(), 1u) << Joined(problems);
    EXPECT_NE(problems[0].find(GetParam().expected), std::string::npos) << problems[0];
  }
}

const RuleCase kCases[] = {
    {"PlainBoard", [](LevelBoard&) {}, nullptr},
    {"EveryKindPlacedWell",
     [](LevelBoard& b) {
       Put(b, 4, 3, 7, 0);      // ray, no file life
       Put(b, 4, 4, 2, 5);      // double life
       Put(b, 6, 0, 103, 9);    // 1 x 3 anchored at row 6 covers rows 4, 5 of column 0 ...
       b.types[5][0] = 0;       // ... so the plain block there moves out of the way
       b.lives[5][0] = 0;
       Put(b, 7, 1, 1, 2);
       Put(b, 8, 5, 10, 4);     // unmovable, on the first screen, above the warning row
       Put(b, 9, 6, 51, 0);     // rotating obstacle
       Put(b, 6, 8, 60, 0);     // black hole pair in one row
       Put(b, 6, 10, 61, 0);
       Put(b, 3, 2, 19, 0);     // a cross ray may go without life
     },
     nullptr},
    {"UnknownType", [](LevelBoard& b) { Put(b, 4, 4, 15, 3); }, "unknown block type 15"},
    {"EmptyCellWithLife", [](LevelBoard& b) { b.lives[4][4] = 2; }, "empty cell with life"},
    {"RayWithFileLife", [](LevelBoard& b) { Put(b, 4, 4, 8, 3); }, "takes no life from the file"},
    {"ObstacleWithFileLife", [](LevelBoard& b) { Put(b, 6, 4, 52, 1); }, "takes no life from the file"},
    {"BlockWithoutLife", [](LevelBoard& b) { Put(b, 4, 4, 14, 0); }, "without life"},
    {"MultiCellOffTheRight", [](LevelBoard& b) { Put(b, 6, 8, 401, 5); }, "reaches off the board"},
    {"MultiCellOffTheTop", [](LevelBoard& b) { Put(b, 1, 4, 104, 5); }, "reaches off the board"},
    {"CoveredCellNotEmpty",
     [](LevelBoard& b) {
       Put(b, 6, 4, 303, 20);
       Put(b, 5, 5, 1, 2);  // inside the 3 x 3 square
     },
     "covered by block 303"},
    {"OverlappingMultiCells",
     [](LevelBoard& b) {
       Put(b, 6, 4, 201, 5);
       Put(b, 7, 5, 102, 5);  // its upper cell is the 2 x 1's right cell
     },
     "covered by two multi-cell blocks"},
    {"UnmovableAboveTheScreen", [](LevelBoard& b) { Put(b, 2, 4, 10, 5); }, "starts above the screen"},
    {"UnmovableInTheWarningRow", [](LevelBoard& b) { Put(b, 13, 4, 11, 5); }, "warns from the first turn"},
    {"BlockInTheWarningRow", [](LevelBoard& b) { Put(b, 13, 4, 1, 5); }, "warns from the first turn"},
    {"UnmovableBelowAMultiCell",
     [](LevelBoard& b) {
       Put(b, 6, 3, 301, 9);  // columns 3..5
       Put(b, 9, 5, 12, 4);
     },
     "below a multi-cell block"},
    {"DeadBlockWithAPileOffScreen",
     [](LevelBoard& b) {
       // Rows 3..11 are on screen; 7 blocks above row 9 cannot all rest there.
       Put(b, 9, 7, 20, 0);
       for (int r = 0; r < 7; ++r) Put(b, r, 7, 1, 2);
     },
     "pile up above an undamageable block"},
    {"DeadBlockWithAPileThatFitsWithTwoRowsToSpare",
     [](LevelBoard& b) {
       Put(b, 9, 7, 20, 0);
       for (int r = 0; r < 4; ++r) Put(b, r, 7, 1, 2);
     },
     nullptr},
    {"DeadBlockWithAPileThatFitsWithoutRoomForGifts",
     [](LevelBoard& b) {
       Put(b, 9, 7, 20, 0);
       for (int r = 0; r < 5; ++r) Put(b, r, 7, 1, 2);
     },
     "pile up above an undamageable block"},
    {"TwoBlackHoleExits",
     [](LevelBoard& b) {
       Put(b, 6, 1, 60, 0);
       Put(b, 6, 5, 61, 0);
       Put(b, 6, 9, 61, 0);
     },
     "more than one black hole exit"},
    {"BlackHoleEntryAlone", [](LevelBoard& b) { Put(b, 6, 1, 60, 0); }, "entry without an exit"},
    {"BlackHoleExitAlone", [](LevelBoard& b) { Put(b, 6, 1, 61, 0); }, "exit without an entry"},
    {"BlackHoleRowsDiffer",
     [](LevelBoard& b) {
       Put(b, 6, 1, 60, 0);
       Put(b, 7, 8, 61, 0);
     },
     "not in the row of its exit"},
    {"BlackHoleAboveAnUnmovableBlock",
     [](LevelBoard& b) {
       Put(b, 6, 1, 60, 0);
       Put(b, 6, 8, 61, 0);
       Put(b, 10, 8, 10, 4);
     },
     "black hole above a block that never moves"},
    {"NothingToScore",
     [](LevelBoard& b) {
       b.types[5][0] = 21;
       b.lives[5][0] = 0;
     },
     "no cell with life"},
};

INSTANTIATE_TEST_SUITE_P(Cases, BoardRules, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

TEST(BoardRulesInput, ReadsLoadedLayersWithoutTheirFloorRowAndRejectsRaggedRows) {
  LevelBoard board = Base();
  Put(board, 3, 4, 10, 5);  // the top row of the first screen of this 14-row file
  levelgen::Layer types = board.TypeLayer();
  levelgen::Layer lives = board.LifeLayer();
  ASSERT_TRUE(BoardProblems(types, lives).empty());
  // As loaded, with the floor row: the same board, still fine.
  types.push_back(std::vector<int>(11, 0));
  lives.push_back(std::vector<int>(11, 0));
  EXPECT_TRUE(BoardProblems(types, lives, true).empty());
  // Taken for file rows, the board is a row taller and row 3 is off screen.
  EXPECT_EQ(BoardProblems(types, lives, false).size(), 1u);

  types[3].pop_back();
  EXPECT_EQ(Joined(BoardProblems(types, lives)), "row 3 is not 11 cells wide\n");
  EXPECT_FALSE(BoardProblems({}, {}).empty());
}

TEST(MapTextFormat, ReadsBackThroughTheGamesParserLayerForLayer) {
  engine::Log::SetEcho(false);
  LevelBoard board = Base();
  Put(board, 0, 0, 1001, 123);  // the largest id; lives far above 1
  Put(board, 7, 4, 14, 2);
  Put(board, 8, 9, 7, 0);
  const std::string text = levelgen::MapText(board);
  // Every value, the last included, ends with a comma; nothing adds an "=".
  EXPECT_EQ(std::count(text.begin(), text.end(), '='), 4);
  EXPECT_EQ(text.substr(text.size() - 3), "0,\n");

  LevelData data;
  std::string error;
  ASSERT_TRUE(data.InitLayerData(text, 1.0f, &error)) << error;
  ASSERT_EQ(data.layer1Data.size(), 15u);  // 14 file rows and the floor row
  for (int r = 0; r < 14; ++r)
    for (int c = 0; c < 11; ++c) {
      int type = data.layer1Data[r][c] == 25 ? 1 : data.layer1Data[r][c];  // seeded diamonds
      EXPECT_EQ(type, board.types[r][c]) << r << ":" << c;
      EXPECT_EQ(data.layer2Data[r][c], board.lives[r][c]) << r << ":" << c;
    }
  EXPECT_EQ(data.GetBlockCount(), board.CountedCells());
}

TEST(MapTextFormat, ConfigurationLinesReadBackAsBallsAndMultiplier) {
  const std::string line = levelgen::ConfigLine(12, 30, 8);
  EXPECT_EQ(line, "12, 30, 8");
  EXPECT_EQ(LevelData::ParseLevelBallNumConfig(line), 30);
  EXPECT_EQ(LevelData::ParseLevelStarMultiConfig(line), 8);
}

}  // namespace
