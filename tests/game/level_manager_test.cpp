/*
 * Loads levels from map and configuration texts held in memory and checks ball counts, scaled
 * lives, block counts, error messages and generated rows. A case edits the `files` map, calls
 * Serve to register it as resource overrides, then loads through a LevelManager; edits are not
 * seen before Serve runs. A manager keeps the configuration it read first, so a changed
 * configuration needs a new manager. The last case drops the overrides and reads fixture files
 * from the test data folder.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "game/level_manager.h"
#include "level_test_util.h"
#include "platform/log.h"
#include "platform/resources.h"

namespace {

using level_test::MapText;
using level_test::Values;

// Level texts served from memory; the assets root points at an empty
// folder so no real file can leak into a case.
class LevelManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    engine::Resources::SetRoot(BV_TEST_DATA_DIR "/no-assets");
    files["map/gamedata_savelv"] = "1, 20, 10\n2, 25, 12\n3, 30, 8\n";
    files["map/mapdata1"] = MapText(Values(std::vector<int>(11, 2)), Values(std::vector<int>(11, 1)));
    // Two rows of 11. The cells of type 2, 2 and 14 give the block count of 3 checked below; the
    // 21 at the end of the second row has no life and is not counted.
    files["map/mapdata2"] = MapText(Values({2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 21}),
                                    Values({5, 1, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    files["map/mapdata100"] = MapText(Values(std::vector<int>(11, 2)), Values(std::vector<int>(11, 100)));
    Serve();
  }
  void TearDown() override {
    engine::Resources::ClearOverrides();
    engine::Resources::SetRoot("");
  }
  // Makes the resources answer exactly `files`.
  void Serve() {
    // Overrides go first, so a path erased from `files` stops answering instead of keeping its old
    // text.
    engine::Resources::ClearOverrides();
    for (const auto& [path, text] : files) ASSERT_TRUE(engine::Resources::Override(path, text));
  }

  std::map<std::string, std::string> files;
  LevelManager levels;
  LevelLoadSettings settings{1.5f, 15};
};

TEST_F(LevelManagerTest, LevelNumbersWrapAndEverySetIsAnnounced) {
  int announced = 0;
  levels.onLevelChange = [&] { ++announced; };
  // Anything below 1 lands on 1240 and anything above 1240 on 1. It is a jump to the other end,
  // not a modulo, which would turn 99999 into 799.
  const std::pair<int, int> cases[] = {{0, 1240}, {-7, 1240}, {1241, 1}, {99999, 1}, {1, 1}, {1240, 1240}, {617, 617}};
  for (auto [set, stored] : cases) {
    levels.currLevel(set);
    EXPECT_EQ(levels.currLevel(), stored) << set;
  }
  EXPECT_EQ(announced, 7);
  EXPECT_EQ(LevelManager().currLevel(), 1);
}

TEST_F(LevelManagerTest, SettingTheRedPacketCountToZeroHidesThePanelEffect) {
  int hidden = 0;
  levels.onRedPacketCleared = [&] { ++hidden; };
  levels.LevelRedPacket(3);
  EXPECT_EQ(levels.LevelRedPacket(), 3);
  EXPECT_EQ(hidden, 0);
  levels.LevelRedPacket(0);
  EXPECT_EQ(hidden, 1);
}

TEST_F(LevelManagerTest, LoadMapDataReadsTheLevelAndItsConfigurationLine) {
  levels.currLevel(2);
  levels.LevelRedPacket(4);
  ASSERT_TRUE(levels.LoadMapData(settings));
  const LevelData& data = levels.levelData();
  EXPECT_EQ(data.ballStartNum, 25 + 15);
  EXPECT_EQ(data.starMultiple, 12);
  EXPECT_EQ(data.blockAllCount, 3);
  ASSERT_EQ(data.layer1Data.size(), 3u);  // two file rows and the zero row
  EXPECT_EQ(data.layer1Data[0][10], 14);
  EXPECT_EQ(data.layer2Data[0][0], 8);   // 5 x 1.5 = 7.5 -> 8
  EXPECT_EQ(data.layer2Data[0][10], 3);  // 2 x 1.5
  EXPECT_EQ(data.layer1Data[1][10], 21);
  EXPECT_EQ(levels.LevelRedPacket(), 0);
  EXPECT_EQ(data.threeStarScore(), 36);

  // The configuration is read once and kept: a later change is not seen.
  levels.currLevel(3);
  files["map/mapdata3"] = files["map/mapdata1"];
  files["map/gamedata_savelv"] = "1, 1, 1\n2, 2, 2\n3, 3, 3\n";
  Serve();
  ASSERT_TRUE(levels.LoadMapData(settings));
  // 30 + 15 from the line kept in memory; the new text would have given 3 + 15 = 18.
  EXPECT_EQ(levels.levelData().ballStartNum, 45);
  EXPECT_EQ(levels.levelConfigList().size(), 4u);  // three lines and the empty text after the last break
}

TEST_F(LevelManagerTest, HundredBoardReadsMap100WithoutExtraBallsAndKeepsTheRedPacketCount) {
  levels.currLevel(3);
  levels.LevelRedPacket(2);
  ASSERT_TRUE(levels.LoadHundredData(settings));
  EXPECT_EQ(levels.levelData().ballStartNum, 30);
  EXPECT_EQ(levels.levelData().starMultiple, 8);
  EXPECT_EQ(levels.levelData().layer2Data[0][0], 150);
  EXPECT_EQ(levels.levelData().blockAllCount, 11);
  EXPECT_EQ(levels.LevelRedPacket(), 2);
}

TEST_F(LevelManagerTest, BadFilesFailWithAnErrorNamingTheLevelAndKeepThePreviousLevel) {
  levels.currLevel(1);
  ASSERT_TRUE(levels.LoadMapData(settings));
  const LevelData before = levels.levelData();

  struct Case {
    const char* name;
    int level;
    std::function<void(std::map<std::string, std::string>&)> breakFiles;
    std::string expected;
  };
  // 2147483647 is refused on the line's own value, before 15 more balls could overflow an int,
  // while 990 passes alone and fails as 990 + 15 = 1005. A configuration line written without
  // spaces after its commas yields no ball count. Level 9 gets a map so that the load reaches the
  // configuration, whose 4 entries include the empty text after the last break.
  const std::vector<Case> cases = {
      {"missing map", 3, [](auto&) {}, "Level 3 not loaded: map \"map/mapdata3\" not found"},
      {"malformed map", 2, [](auto& f) { f["map/mapdata2"] = "no layers here"; },
       "Level 2 not loaded: map \"map/mapdata2\" malformed: map text has 1 piece(s)"},
      {"bad value", 2,
       [](auto& f) { f["map/mapdata2"] = MapText("2,2,2,2,2,2,2,2,2,2,?,", "1,1,1,1,1,1,1,1,1,1,1,"); },
       "Level 2 not loaded: map \"map/mapdata2\" malformed: type layer row 0 column 10: \"?\" is not an integer"},
      {"no configuration line", 9, [](auto& f) { f["map/mapdata9"] = f["map/mapdata1"]; },
       "Level 9 not loaded: no line 9 in the level configuration (it has 4)"},
      {"malformed configuration line", 2, [](auto& f) { f["map/gamedata_savelv"] = "1, 20, 10\n2,25,12\n"; },
       "Level 2 not loaded: level configuration line 2 malformed: configuration line \"2,25,12\" has no ball count"},
      {"ball count beyond the bound", 2,
       [](auto& f) { f["map/gamedata_savelv"] = "1, 20, 10\n2, 2147483647, 12\n"; },
       "Level 2 not loaded: level configuration line 2 malformed: ball count 2147483647 is not 1 to 1000"},
      {"ball count beyond the bound with the extra balls", 2,
       [](auto& f) { f["map/gamedata_savelv"] = "1, 20, 10\n2, 990, 12\n"; },
       "Level 2 not loaded: ball count 1005 of level configuration line 2 with 15 extra balls is not 1 to 1000"},
      {"missing configuration", 2, [](auto& f) { f.erase("map/gamedata_savelv"); },
       "Level 2 not loaded: level configuration \"map/gamedata_savelv\" not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto saved = files;
    c.breakFiles(files);
    Serve();
    LevelManager fresh;  // the configuration is read on first use
    fresh.currLevel(1);
    // A first load of level 1 gives the manager something to keep. Configuration cases skip it,
    // since it would read the configuration ahead of the load under test and would itself fail
    // where that file is missing. They compare against the data of a new manager instead.
    if (c.expected.find("configuration") == std::string::npos) {
      ASSERT_TRUE(fresh.LoadMapData(settings));
    }
    const LevelData kept = fresh.levelData();
    fresh.currLevel(c.level);
    fresh.LevelRedPacket(5);
    engine::LogCapture capture;
    EXPECT_FALSE(fresh.LoadMapData(settings));
    EXPECT_TRUE(capture.ContainsSubstring(c.expected));
    ASSERT_FALSE(capture.Lines().empty());
    EXPECT_EQ(capture.Lines().back().level, engine::LogLevel::Error);
    EXPECT_EQ(fresh.levelData().layer1Data, kept.layer1Data);
    EXPECT_EQ(fresh.LevelRedPacket(), 5);
    files = saved;
    Serve();
  }
  EXPECT_EQ(levels.levelData().layer2Data, before.layer2Data);
}

TEST_F(LevelManagerTest, HundredBoardErrorsNameTheLevelToo) {
  files.erase("map/mapdata100");
  Serve();
  levels.currLevel(2);
  engine::LogCapture capture;
  EXPECT_FALSE(levels.LoadHundredData(settings));
  EXPECT_TRUE(capture.Contains("Hundred-ball board for level 2 not loaded: map \"map/mapdata100\" not found"));
}

TEST_F(LevelManagerTest, InfiniteRowsFollowTheDrawRules) {
  EXPECT_EQ(levels.randomRangeBlockType(), (std::vector<int>{1, 3, 4, 5, 6, 7}));
  std::set<int> typesSeen;
  // Rounds on both sides of each step: the least block count is 4 up to round 49, 5 from 50, 6
  // from 100 and 7 from 150 on.
  const std::pair<int, int> bases[] = {{1, 4},   {49, 4},  {50, 5},  {99, 5},  {100, 6},
                                       {149, 6}, {150, 7}, {151, 7}, {1000, 7}};
  for (auto [round, base] : bases) {
    SCOPED_TRACE(round);
    std::set<int> counts;
    // Fixed seeds make the rows repeatable, and 150 of them are enough for each of the three
    // possible block counts to show up.
    for (uint64_t seed = 1; seed <= 150; ++seed) {
      engine::Random::InitState(seed);
      BlockRow row = levels.CreateOneInfiniteRow(round);
      ASSERT_EQ(row.size(), 11u);
      int addBalls = 0, blocks = 0, rays = 0;
      for (int c = 0; c < 11; ++c) {
        const BlockData& cell = *row[c];
        typesSeen.insert(cell.blockType());
        EXPECT_EQ(cell.rowIndex(), 0);
        EXPECT_EQ(cell.columnIndex(), c);
        EXPECT_FALSE(cell.isGift);
        switch (cell.blockType()) {
          case 0: EXPECT_EQ(cell.remainLife(), 0); break;
          case 21: ++addBalls; EXPECT_EQ(cell.remainLife(), 0); break;
          // Type 7 counts as a block but carries no life, unlike the other blocks, whose life is
          // the round number.
          case 7: ++rays; ++blocks; EXPECT_EQ(cell.remainLife(), 0); break;
          case 1: case 3: case 4: case 5: case 6:
            ++blocks;
            EXPECT_EQ(cell.remainLife(), round);
            EXPECT_EQ(cell.allLife(), round);
            break;
          default: ADD_FAILURE() << "type " << cell.blockType();
        }
      }
      EXPECT_EQ(addBalls, 1);
      EXPECT_LE(rays, 1);
      EXPECT_GE(blocks, base);
      // From round 150 that is 7 to 9 blocks, which with the one type 21 cell leaves 1 to 3 of the
      // 11 cells empty.
      EXPECT_LE(blocks, base + 2);
      counts.insert(blocks);
    }
    EXPECT_EQ(counts.size(), 3u);  // every count of the range turns up
  }
  EXPECT_EQ(typesSeen, (std::set<int>{0, 1, 3, 4, 5, 6, 7, 21}));
}

TEST_F(LevelManagerTest, ShippedFormatFixturesLoadFromFiles) {
  // SetUp's overrides hold their own map 1 and configuration, so they are removed before the root
  // points at the files.
  engine::Resources::ClearOverrides();
  engine::Resources::SetRoot(BV_TEST_DATA_DIR);
  LevelManager fileLevels;
  fileLevels.currLevel(1);
  // The helper's search has already used up a draw, so the generator is started again with the
  // seed it found. The load's first Range(1, 3) draw then asks for 2 diamond blocks.
  engine::Random::InitState(level_test::SeedWantingDiamonds(2));
  ASSERT_TRUE(fileLevels.LoadMapData({0.8f, 15}));
  const LevelData& data = fileLevels.levelData();
  EXPECT_EQ(data.ballStartNum, 35);
  EXPECT_EQ(data.starMultiple, 10);
  ASSERT_EQ(data.layer1Data.size(), 4u);
  EXPECT_EQ(data.layer1Data[1][2], 202);
  EXPECT_EQ(data.layer2Data[1][2], 3);  // 4 x 0.8 = 3.2
  EXPECT_EQ(data.layer2Data[0][10], 4);
  EXPECT_EQ(data.layer1Data[2][10], 20);
  EXPECT_EQ(data.blockAllCount, 6);
  // Three normal cells, two wanted: exactly two become diamond blocks.
  int diamonds = 0;
  // Adds 1 for each normal cell now of type 25. Which two of the three are picked depends on the
  // seed, so only the sum is checked.
  for (int c : {0, 1, 10}) diamonds += data.layer1Data[0][c] == 25;
  EXPECT_EQ(diamonds, 2);
  EXPECT_EQ(data.currDiamondNum, 2);

  ASSERT_TRUE(fileLevels.LoadHundredData({1.0f, 15}));
  EXPECT_EQ(fileLevels.levelData().ballStartNum, 20);
  EXPECT_EQ(fileLevels.levelData().layer2Data[0][5], 100);
}

}  // namespace
