#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "game/block_type.h"
#include "levelgen_util.h"
#include "tests/support/temp_dir.h"
#include "tools/levelgen/board.h"
#include "tools/levelgen/generator.h"
#include "tools/levelgen/plan.h"
#include "tools/levelgen/rng.h"

namespace {

using levelgen::Feature;
using levelgen::GeneratedLevel;
using levelgen_test::DefaultLevels;
using levelgen_test::ReadFile;

std::set<int> FeaturesOn(const levelgen::LevelBoard& board) {
  std::set<int> features;
  for (const auto& row : board.types)
    for (int type : row)
      if (int f = levelgen::FeatureOfType(type); f >= 0) features.insert(f);
  return features;
}

TEST(LevelRng, MatchesTheReferenceSequenceAndStaysInRange) {
  // SplitMix64's published first outputs for state 0: the shipped files
  // depend on these bits never changing.
  levelgen::Rng rng(0);
  EXPECT_EQ(rng.Next(), 0xE220A8397B1DCDAFull);
  EXPECT_EQ(rng.Next(), 0x6E789E6AA1B965F4ull);
  levelgen::Rng ranged(7);
  std::map<int, int> seen;
  for (int i = 0; i < 6000; ++i) {
    int v = ranged.Int(-2, 3);
    ASSERT_GE(v, -2);
    ASSERT_LE(v, 3);
    ++seen[v];
  }
  ASSERT_EQ(seen.size(), 6u);
  for (auto [value, count] : seen) EXPECT_GT(count, 800) << value;
  EXPECT_EQ(ranged.Int(5, 5), 5);
  EXPECT_EQ(ranged.Int(5, 1), 5);
  EXPECT_EQ(ranged.Weighted({0, 0}), -1);
  EXPECT_EQ(ranged.Weighted({0, 2, 0}), 1);
}

TEST(LevelGenerator, SameSeedWritesTheSameBytesAndAnotherSeedOtherBoards) {
  bvtest::TempDir first, second, other;
  std::string error;
  ASSERT_TRUE(levelgen::WriteLevels(first.path(), levelgen::GenerateAll(99), {}, &error)) << error;
  ASSERT_TRUE(levelgen::WriteLevels(second.path(), levelgen::GenerateAll(99), {}, &error)) << error;
  ASSERT_TRUE(levelgen::WriteLevels(other.path(), levelgen::GenerateAll(100), {}, &error)) << error;
  int differing = 0;
  for (int level = 1; level <= levelgen::kLevelCount; ++level) {
    const std::string name = "map/mapdata" + std::to_string(level) + ".txt";
    const std::string a = ReadFile(first / name);
    ASSERT_FALSE(a.empty()) << name;
    ASSERT_EQ(a, ReadFile(second / name)) << name;
    if (a != ReadFile(other / name)) ++differing;
  }
  EXPECT_EQ(ReadFile(first / "map/gamedata_savelv.txt"), ReadFile(second / "map/gamedata_savelv.txt"));
  // Only the hand-drawn hundred-ball board is the same under every seed.
  EXPECT_EQ(differing, levelgen::kLevelCount - 1);
}

TEST(LevelGenerator, ReportsAFolderItCannotWrite) {
  bvtest::TempDir dir;
  std::ofstream(dir / "map") << "a file where the folder should be";
  std::string error;
  EXPECT_FALSE(levelgen::WriteLevels(dir.path(), DefaultLevels(), {}, &error));
  EXPECT_NE(error.find("map"), std::string::npos) << error;
}

TEST(LevelDesign, NoTwoLevelsAlike) {
  std::map<uint64_t, int> seen;
  for (const GeneratedLevel& level : DefaultLevels()) {
    auto [it, fresh] = seen.emplace(levelgen::TypeLayerHash(level.board.TypeLayer()), level.level);
    EXPECT_TRUE(fresh) << "level " << level.level << " repeats level " << it->second;
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(levelgen::kLevelCount));
}

TEST(LevelDesign, EveryBoardKeepsTheBoardRules) {
  for (const GeneratedLevel& level : DefaultLevels()) {
    auto problems = levelgen::BoardProblems(level.board.TypeLayer(), level.board.LifeLayer());
    EXPECT_TRUE(problems.empty()) << "level " << level.level << ": " << problems.front();
  }
}

TEST(LevelDesign, FirstLevelsArePlainAndEachFeatureIsIntroducedAloneBeforeItMixes) {
  const auto& levels = DefaultLevels();
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(FeaturesOn(levels[i].board).empty()) << "level " << i + 1;

  std::map<int, int> firstSeen;
  for (const GeneratedLevel& level : levels)
    for (int f : FeaturesOn(level.board)) firstSeen.emplace(f, level.level);
  ASSERT_EQ(firstSeen.size(), levelgen::Features().size()) << "some feature never appears";
  for (const levelgen::FeatureInfo& info : levelgen::Features()) {
    const int f = static_cast<int>(info.feature);
    const int first = firstSeen[f];
    EXPECT_EQ(first, info.introLevel) << info.name;
    EXPECT_LT(first, levelgen::kHundredLevel) << info.name;
    // Its introduction and the level after it show nothing else special.
    for (int level = first; level <= first + 1; ++level)
      EXPECT_EQ(FeaturesOn(levels[level - 1].board), std::set<int>{f}) << info.name << " on level " << level;
  }
  // Later levels mix: most boards from 101 on carry two or more features.
  int mixed = 0;
  for (int level = 101; level <= levelgen::kLevelCount; ++level)
    if (FeaturesOn(levels[level - 1].board).size() >= 2) ++mixed;
  EXPECT_GT(mixed, (levelgen::kLevelCount - 100) * 9 / 10);
}

TEST(LevelDesign, EveryMapTypeIsUsedAndNoRuntimeOnlyOne) {
  std::set<int> used;
  for (const GeneratedLevel& level : DefaultLevels())
    for (const auto& row : level.board.types) used.insert(row.begin(), row.end());
  used.erase(0);
  std::vector<int> expected = levelgen::MapContentTypes();
  EXPECT_EQ(used, std::set<int>(expected.begin(), expected.end()));
  // Diamonds are seeded by the loader, red packets belong to the reward economy.
  EXPECT_FALSE(used.count(BlockType::_25_DiamondReward));
  EXPECT_FALSE(used.count(BlockType::_26_RedPacketReward));
}

// The design's own curve; the life tuning then moves single levels either
// way, to the win rate a person meets (LifeTuning below).
TEST(LevelDesign, LivesBallsAndHeightsGrowFromChapterToChapter) {
  const auto& levels = levelgen_test::DesignedLevels();
  double lastLife = 0, lastBalls = 0, lastRows = 0;
  for (const levelgen::Chapter& chapter : levelgen::Chapters()) {
    double life = 0, balls = 0, rows = 0;
    int counted = 0;
    for (int level = chapter.first; level <= chapter.last; ++level) {
      const GeneratedLevel& g = levels[level - 1];
      double sum = 0;
      int n = 0;
      for (int r = 0; r < g.board.rows(); ++r)
        for (int c = 0; c < levelgen::kColumns; ++c)
          if (g.board.types[r][c] == BlockType::_1_Normal) {
            sum += g.board.lives[r][c];
            ++n;
          }
      if (n == 0) continue;
      life += sum / n;
      balls += g.balls;
      rows += g.plan.contentRows;
      ++counted;
    }
    ASSERT_GT(counted, 0) << chapter.name;
    life /= counted;
    balls /= counted;
    rows /= counted;
    EXPECT_GE(life, lastLife) << chapter.name;
    EXPECT_GE(balls, lastBalls) << chapter.name;
    EXPECT_GE(rows, lastRows) << chapter.name;
    lastLife = life;
    lastBalls = balls;
    lastRows = rows;
  }
  EXPECT_LE(levels.front().plan.contentRows, 6);
  EXPECT_GE(levels.back().plan.contentRows, 30);
  // Life outgrows the balls: late blocks take several volleys' worth of hits.
  auto lifePerBall = [&](const GeneratedLevel& g) { return g.plan.lifeMean / (g.balls + levelgen::kStartExtraBall); };
  EXPECT_LT(lifePerBall(levels[0]) * 4, lifePerBall(levels.back()));
}

TEST(LevelDesign, ThreeStarsNeedAClearNearPar) {
  for (const GeneratedLevel& level : DefaultLevels()) {
    const levelgen::StarEstimate& s = level.stars;
    ASSERT_EQ(s.countedCells, level.board.CountedCells());
    const long long threshold = static_cast<long long>(s.countedCells) * s.starMultiple;
    // The combo scores 10, 20, 30 ... within a volley: an even clear over t
    // volleys earns 5 x B x (B / t + 1).
    auto evenClear = [&](double t) { return 5.0 * s.countedCells * (s.countedCells / t + 1.0); };
    EXPECT_GE(evenClear(s.parTurns) + 1e-6, threshold) << "level " << level.level;
    if (s.countedCells >= 4 * s.parTurns) {
      EXPECT_LT(evenClear(2.0 * s.parTurns), threshold) << "level " << level.level;
    }
    EXPECT_GE(s.parTurns, s.turnsToReach);
  }
}

TEST(StarScores, ReadsLevelScoreLinesAndRefusesAnythingElse) {
  bvtest::TempDir dir;
  const auto path = dir / "scores.txt";
  std::ofstream(path) << "# reference scores\n\n1 2130\n  7 90   # a comment\n1240 8770\n";
  std::string error;
  auto scores = levelgen::ReadStarScores(path, error);
  ASSERT_TRUE(scores) << error;
  EXPECT_EQ(*scores, (std::map<int, int>{{1, 2130}, {7, 90}, {1240, 8770}}));

  for (const char* bad : {"1", "1 x", "x 1", "0 5", "1241 5", "3 0", "3 -2", "1 2 3"}) {
    std::ofstream(path, std::ios::trunc) << "2 50\n" << bad << "\n";
    EXPECT_FALSE(levelgen::ReadStarScores(path, error)) << bad;
    EXPECT_NE(error.find("scores.txt:2:"), std::string::npos) << bad << ": " << error;
  }
  EXPECT_FALSE(levelgen::ReadStarScores(dir / "missing.txt", error));
  EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}

TEST(StarScores, ThreeStarsTakeNinetyPercentOfTheReferenceScore) {
  std::vector<GeneratedLevel> levels(3);
  for (int i = 0; i < 3; ++i) {
    levels[i].level = i + 1;
    levels[i].stars.countedCells = 40;
    levels[i].stars.starMultiple = 12;
  }
  // 0.9 x 2000 / 40 = 45; 0.9 x 100 / 40 = 2.25, raised to the floor of 5;
  // level 3 has no score and keeps its estimate.
  levelgen::ApplyStarScores(levels, {{1, 2000}, {2, 100}});
  EXPECT_EQ(levels[0].stars.starMultiple, 45);
  EXPECT_EQ(levels[1].stars.starMultiple, 5);
  EXPECT_EQ(levels[2].stars.starMultiple, 12);
  EXPECT_LE(40 * levels[0].stars.starMultiple, 0.9 * 2000);
}

TEST(LevelDesign, LevelHundredSuitsTheHundredBallVolley) {
  const GeneratedLevel& hundred = DefaultLevels()[levelgen::kHundredLevel - 1];
  const levelgen::LevelBoard& b = hundred.board;
  // The whole board is on the first screen: one volley can reach all of it.
  EXPECT_LE(b.rows() + 1, levelgen::kVisibleRows);
  EXPECT_GE(b.CountedCells(), 55);
  std::map<int, int> types;
  int maxLife = 0;
  for (int r = 0; r < b.rows(); ++r)
    for (int c = 0; c < levelgen::kColumns; ++c) {
      ++types[b.types[r][c]];
      maxLife = std::max(maxLife, b.lives[r][c]);
    }
  EXPECT_LE(maxLife, 3);
  EXPECT_GE(types[BlockType::_7_HorizontalRay] + types[BlockType::_8_VerticalRay] + types[BlockType::ShiZiRay], 3);
  EXPECT_GE(types[BlockType::Bomb], 2);
  // A hundred balls at about kHitsPerBall hits each out-deal the whole board.
  EXPECT_LT(levelgen::EffectiveLife(b), 100 * levelgen::kHitsPerBall);
}

}  // namespace

namespace {

// A life factor changes that level's lives, in its direction, and nothing
// else: not its block layout, nor any other level (the type layers feed the
// repeat check of the levels after it).
TEST(LifeTuning, AFactorScalesOnlyItsLevelsLives) {
  const std::vector<GeneratedLevel> plain = levelgen::GenerateAll(levelgen::kDefaultSeed);
  const std::vector<GeneratedLevel> tuned =
      levelgen::GenerateAll(levelgen::kDefaultSeed, {}, {{12, 0.5}, {300, 2.0}, {levelgen::kHundredLevel, 3.0}});
  ASSERT_EQ(plain.size(), tuned.size());
  auto total = [](const GeneratedLevel& g) {
    long long sum = 0;
    for (const auto& row : g.board.lives)
      for (int life : row) sum += life;
    return sum;
  };
  for (size_t i = 0; i < plain.size(); ++i) {
    const int level = plain[i].level;
    ASSERT_EQ(plain[i].board.types, tuned[i].board.types) << "level " << level;
    if (level == 12) {
      EXPECT_LT(total(tuned[i]), total(plain[i]) * 0.7);
      EXPECT_EQ(tuned[i].plan.lifeFactor, 0.5);
    } else if (level == 300) {
      EXPECT_GT(total(tuned[i]), total(plain[i]) * 1.3);
    } else {  // level 100 is drawn by hand and keeps its lives
      EXPECT_EQ(plain[i].board.lives, tuned[i].board.lives) << "level " << level;
    }
  }
}

// The checked-in factors reach nearly every level; a factor that made the
// builder give up on a layout and take the next try would move that level
// (and the repeat check of every later one), which the factors must never do.
TEST(LifeTuning, TheShippedFactorsKeepEveryLayout) {
  const std::vector<GeneratedLevel>& plain = levelgen_test::DesignedLevels();
  const std::vector<GeneratedLevel>& tuned = levelgen_test::DefaultLevels();
  std::string error;
  const auto factors = levelgen::ReadLifeTuning(BV_LIFE_TUNING, error);
  ASSERT_TRUE(factors) << error;
  ASSERT_EQ(plain.size(), tuned.size());
  for (size_t i = 0; i < plain.size(); ++i) {
    const int level = plain[i].level;
    ASSERT_EQ(plain[i].board.types, tuned[i].board.types) << "level " << level;
    if (!factors->count(level)) EXPECT_EQ(plain[i].board.lives, tuned[i].board.lives) << "level " << level;
  }
}

TEST(LifeTuning, ReadsLevelFactorLinesAndRefusesAnythingElse) {
  bvtest::TempDir dir;
  const auto path = dir / "tuning.txt";
  std::ofstream(path) << "# factors\n\n12 0.5\n  300 2   # a comment\n";
  std::string error;
  auto tuning = levelgen::ReadLifeTuning(path, error);
  ASSERT_TRUE(tuning) << error;
  EXPECT_EQ(*tuning, (levelgen::LifeTuning{{12, 0.5}, {300, 2.0}}));
  for (const char* bad : {"1", "1 x", "0 1", "1241 1", "3 0", "3 -1", "3 0.01", "3 25", "1 2 3"}) {
    std::ofstream(path, std::ios::trunc) << "2 1.5\n" << bad << "\n";
    EXPECT_FALSE(levelgen::ReadLifeTuning(path, error)) << bad;
    EXPECT_NE(error.find("tuning.txt:2:"), std::string::npos) << bad << ": " << error;
  }
  // The shipped table reads.
  EXPECT_TRUE(levelgen::ReadLifeTuning(BV_LIFE_TUNING, error)) << error;
}

}  // namespace
