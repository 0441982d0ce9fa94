/*
 * Writes a full level design to disk, damages single files in it, and expects the checker to name
 * each damaged level. The fixture writes the design before each case. A case then edits the files
 * through the path helpers and calls the checker, which sees only what is on disk, so every edit
 * must be written before that call.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "levelgen_util.h"
#include "platform/log.h"
#include "tests/support/temp_dir.h"
#include "tools/levelgen/checker.h"
#include "tools/levelgen/generator.h"

namespace {

// A freshly written design in a private folder, edited per case.
class LevelCheck : public testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    std::string error;
    // A fatal failure here makes the framework skip the test body, so no case runs on a
    // half-written design.
    ASSERT_TRUE(levelgen::WriteLevels(dir.path(), levelgen_test::DefaultLevels(), {}, &error)) << error;
  }
  std::filesystem::path Map(int level) const { return dir / ("map/mapdata" + std::to_string(level) + ".txt"); }
  std::filesystem::path Config() const { return dir / "map/gamedata_savelv.txt"; }
  static std::string Read(const std::filesystem::path& p) { return levelgen_test::ReadFile(p); }
  static void Write(const std::filesystem::path& p, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // checker reads it.
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
  }
  std::string Problems() {
    levelgen::CheckReport report = levelgen::CheckLevels(dir.path());
    std::string all;
    for (const auto& p : report.problems) all += p + "\n";
    return all;
  }

  bvtest::TempDir dir;
};

TEST_F(LevelCheck, AFreshDesignHasNoProblem) {
  levelgen::CheckReport report = levelgen::CheckLevels(dir.path());
  EXPECT_EQ(report.levelsLoaded, levelgen::kLevelCount);
  EXPECT_TRUE(report.problems.empty()) << report.problems.front();
}

TEST_F(LevelCheck, NamesTheLevelOfAMalformedOrMissingMap) {
  std::string text = Read(Map(7));
  // The marker is 6 characters long, so the offset lands on the first cell's value. Only the first
  // marker in the file is touched.
  text.replace(text.find("data=\n") + 6, 1, "x");
  Write(Map(7), text);
  std::filesystem::remove(Map(1240));
  const std::string problems = Problems();
  EXPECT_NE(problems.find("level 7: Level 7 not loaded: map \"map/mapdata7\" malformed: life layer row 0 column 0"),
            std::string::npos)
      << problems;
  EXPECT_NE(problems.find("level 1240: Level 1240 not loaded: map \"map/mapdata1240\" not found"), std::string::npos)
      << problems;
}

TEST_F(LevelCheck, FlagsBrokenRulesRepeatedBoardsAndShiftedConfiguration) {
  // Level 300's board copied onto level 301; a ray given life on level 12.
  Write(Map(301), Read(Map(300)));
  // Levels count from 1 and the vector from 0, so index 11 is level 12. The board is copied
  // because the design is shared by the whole test binary.
  levelgen::LevelBoard board = levelgen_test::DefaultLevels()[11].board;
  board.types[0][0] = 8;
  board.lives[0][0] = 5;
  Write(Map(12), levelgen::MapText(board));
  // The configuration loses its first line: every label is off by one.
  std::string config = Read(Config());
  Write(Config(), config.substr(config.find('\n') + 1));

  const std::string problems = Problems();
  EXPECT_NE(problems.find("level 301: same board as level 300"), std::string::npos) << problems;
  EXPECT_NE(problems.find("level 12: row 0 column 0: type 8 takes no life from the file"), std::string::npos)
      << problems;
  EXPECT_NE(problems.find("level configuration line 1 is labelled for another level: \"2, "), std::string::npos)
      << problems;
  // What was the line of level 1240 is now the empty text after the last line break.
  EXPECT_NE(problems.find("level 1240: Level 1240 not loaded: level configuration line 1240 malformed"),
            std::string::npos)
      << problems;
}

TEST_F(LevelCheck, AFolderWithoutMapsIsOneProblem) {
  // The fixture's own folder already holds maps, so this case needs a second one.
  bvtest::TempDir empty;
  levelgen::CheckReport report = levelgen::CheckLevels(empty.path());
  ASSERT_EQ(report.problems.size(), 1u);
  EXPECT_NE(report.problems[0].find("no map folder"), std::string::npos);
  EXPECT_EQ(report.levelsLoaded, 0);
}

}  // namespace
