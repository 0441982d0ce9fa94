// The level files the game ships: loadable by the game's own loader and
// exactly what the generator writes for its default seed.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "game/level_manager.h"
#include "levelgen_util.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "tests/support/temp_dir.h"
#include "tools/levelgen/board.h"
#include "tools/levelgen/checker.h"
#include "tools/levelgen/generator.h"

namespace {

using levelgen_test::ReadFile;

class ShippedLevels : public testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    engine::Resources::ClearOverrides();
    engine::Resources::SetRoot(BV_ASSETS_DIR);
    engine::Random::InitState(5);
  }
  void TearDown() override { engine::Resources::SetRoot(""); }
};

TEST_F(ShippedLevels, EveryLevelAndTheHundredBoardLoadWithoutALoggedError) {
  engine::LogCapture log;
  LevelManager levels;
  const LevelLoadSettings settings{};  // the configuration record's defaults
  for (int level = 1; level <= LevelManager::MaxLevel; ++level) {
    levels.currLevel(level);
    ASSERT_TRUE(levels.LoadMapData(settings)) << "level " << level;
    ASSERT_GT(levels.levelData().blockAllCount, 0) << "level " << level;
    ASSERT_GT(levels.levelData().starMultiple, 0) << "level " << level;
    ASSERT_GT(levels.levelData().ballStartNum, settings.startExtraBall) << "level " << level;
  }
  levels.currLevel(1);
  ASSERT_TRUE(levels.LoadHundredData(settings));
  for (const auto& line : log.Lines()) EXPECT_NE(line.level, engine::LogLevel::Error) << line.text;
  // One configuration line per level and nothing after the last one.
  ASSERT_GE(levels.levelConfigList().size(), static_cast<size_t>(LevelManager::MaxLevel));
  for (size_t i = LevelManager::MaxLevel; i < levels.levelConfigList().size(); ++i)
    EXPECT_EQ(levels.levelConfigList()[i], "");
}

TEST_F(ShippedLevels, AreWhatTheGeneratorWritesForTheDefaultSeed) {
  const auto& levels = levelgen_test::ShippedDesign();
  const std::filesystem::path map = std::filesystem::path(BV_ASSETS_DIR) / "map";
  for (const auto& level : levels)
    ASSERT_EQ(ReadFile(map / ("mapdata" + std::to_string(level.level) + ".txt")), levelgen::MapText(level.board))
        << "level " << level.level << " is stale: run brickvolley-levelgen --out assets/";
  EXPECT_EQ(ReadFile(map / "gamedata_savelv.txt"), levelgen::ConfigText(levels))
      << "the configuration lines are stale: run brickvolley-levelgen --out assets/";
}

// Every level's three stars come from the bot's score, none from the
// estimate alone (which gave three stars for any clear).
TEST_F(ShippedLevels, EveryLevelHasAStarScore) {
  std::string error;
  auto scores = levelgen::ReadStarScores(BV_STAR_SCORES, error);
  ASSERT_TRUE(scores) << error;
  for (int level = 1; level <= LevelManager::MaxLevel; ++level) EXPECT_TRUE(scores->count(level)) << "level " << level;
}

TEST_F(ShippedLevels, PassTheGeneratorsOwnCheck) {
  levelgen::CheckReport report = levelgen::CheckLevels(BV_ASSETS_DIR);
  EXPECT_EQ(report.levelsLoaded, LevelManager::MaxLevel);
  for (const auto& p : report.problems) ADD_FAILURE() << p;
}

}  // namespace
