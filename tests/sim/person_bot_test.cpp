#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "map_text.h"
#include "sim/game_session.h"
#include "sim/person_bot.h"
#include "sim/scenario.h"

namespace {

using simtest::Cell;

// Level 1 as a small map: 12 rows of 11 cells, type 0 except those given;
// three balls, no extra balls, lives as written. Type 2 keeps the loader
// from seeding random diamonds (it only converts type 1).
sim::Scenario Board(const std::vector<Cell>& cells) {
  sim::Scenario s;
  s.seed = 5;
  s.config = {{"blockLifeRecent", 1.0}, {"startExtraBall", 0}};
  s.maps[1] = simtest::Map(12, cells);
  s.levelConfig[1] = "1, 3, 10";
  return s;
}

// A row of blocks across the board with the columns in `gap` left open.
std::vector<Cell> Wall(int row, std::vector<int> gap, int life) {
  std::vector<Cell> cells;
  for (int c = 0; c < 11; ++c)
    if (std::find(gap.begin(), gap.end(), c) == gap.end()) cells.push_back({row, c, 2, life});
  return cells;
}

// What the aim line shows, read on a live board.
TEST(PersonBot, ReadsTheAimLineAsAPersonWould) {
  {  // one block straight above the launch point
    sim::Scenario s = Board({{6, 5, 2, 50}});
    sim::GameSession session(s);
    std::string error;
    ASSERT_TRUE(session.SetUp(error) && session.StartLevel(1, error)) << error;
    const int rows = session.State().rows;
    sim::AimLook up = sim::LookAt(0);
    EXPECT_EQ(up.sight, sim::AimSight::Block);
    EXPECT_EQ(up.rowsToFloor, rows - 1 - 6);
    EXPECT_GT(up.value, 1.0);
    // Far to the side the line misses it and meets a wall first.
    EXPECT_NE(sim::LookAt(60).sight, sim::AimSight::Block);
  }
  {  // a wall of blocks with an open gap in the middle
    sim::Scenario s = Board(Wall(4, {4, 5, 6}, 50));
    sim::GameSession session(s);
    std::string error;
    ASSERT_TRUE(session.SetUp(error) && session.StartLevel(1, error)) << error;
    // Straight up the gap the ball only comes straight back down it.
    EXPECT_EQ(sim::LookAt(0).sight, sim::AimSight::Wall);
    // A little aside, it passes the gap and comes down on top of the wall.
    bool behind = false;
    for (int a = 1; a <= 20 && !behind; ++a) behind = sim::LookAt(a).sight == sim::AimSight::Behind;
    EXPECT_TRUE(behind);
    // Steeper still it ends on the wall from below: worth less than behind.
    sim::AimLook block = sim::LookAt(-45);
    EXPECT_TRUE(block.sight == sim::AimSight::Block || block.sight == sim::AimSight::BankBlock);
    // And the person picks a shot behind the wall.
    EXPECT_EQ(sim::LookAt(sim::PersonAim()).sight, sim::AimSight::Behind);
  }
}

// A last block far to one side: a bank up to the top wall that then falls
// over empty columns is no shot "behind the blocks"; a person aims at the
// block, and with a steady hand the first volley takes it.
TEST(PersonBot, AimsAtALastBlockRatherThanABankOverEmptyColumns) {
  for (const Cell& last : std::vector<Cell>{{6, 0, 2, 1}, {8, 10, 2, 1}, {3, 1, 2, 1}, {9, 9, 2, 1}}) {
    SCOPED_TRACE("block at row " + std::to_string(last.row) + ", column " + std::to_string(last.column));
    sim::Scenario s = Board({last});
    {
      sim::GameSession session(s);
      std::string error;
      ASSERT_TRUE(session.SetUp(error) && session.StartLevel(1, error)) << error;
      // Every aim read as behind the blocks comes down onto the last block.
      const int rowsToFloor = session.State().rows - 1 - last.row;
      for (int a = -80; a <= 80; ++a) {
        const sim::AimLook look = sim::LookAt(a);
        if (look.sight == sim::AimSight::Behind) EXPECT_EQ(look.rowsToFloor, rowsToFloor) << a << " degrees";
      }
    }
    sim::PersonOptions o;
    o.scenario = &s;
    o.aimNoiseDegrees = 0;
    o.rescueProps = 0;
    o.turnLimit = 3;
    int rescues = 0;
    sim::LevelResult r = sim::PlayAsPerson(1, o, 0, rescues);
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_TRUE(r.won);
    EXPECT_EQ(r.turns, 1);
  }
}

TEST(PersonBot, TheHandErrorIsNormalWithTheGivenSpreadAndRepeats) {
  std::mt19937_64 a(42);
  EXPECT_EQ(sim::HandError(a, 0), 0.0);
  const int n = 20000;
  double sum = 0, squares = 0;
  std::vector<double> first;
  for (int i = 0; i < n; ++i) {
    const double e = sim::HandError(a, 3.0);
    ASSERT_TRUE(std::isfinite(e));
    sum += e;
    squares += e * e;
    if (i < 5) first.push_back(e);
  }
  const double mean = sum / n, sd = std::sqrt(squares / n - mean * mean);
  EXPECT_NEAR(mean, 0.0, 0.1);
  EXPECT_NEAR(sd, 3.0, 0.1);
  std::mt19937_64 c(42);  // the sigma-0 call drew nothing
  std::vector<double> again;
  for (int i = 0; i < 5; ++i) again.push_back(sim::HandError(c, 3.0));
  EXPECT_EQ(again, first);
}

// A block next to the losing row: with a rescue prop left the person
// destroys that row before shooting; without one the next advance loses.
TEST(PersonBot, UsesItsRescuePropWhenABlockIsAboutToLand) {
  sim::Scenario s = Board({{11, 0, 2, 500}, {2, 5, 2, 500}});
  sim::PersonOptions o;
  o.scenario = &s;
  o.turnLimit = 1;
  for (int props : {1, 0}) {
    o.rescueProps = props;
    int rescues = -1;
    std::vector<sim::TurnReport> turns;
    sim::LevelResult r = sim::PlayAsPerson(1, o, 0, rescues, [&](const sim::TurnReport& t) { turns.push_back(t); });
    ASSERT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(rescues, props);
    ASSERT_EQ(turns.size(), 1u) << props;
    if (props) {
      // Only the high block is left, one row further down.
      EXPECT_EQ(turns[0].board.blocks, 1);
      EXPECT_EQ(turns[0].board.lowestRow, 3);
    } else {
      EXPECT_EQ(turns[0].board.blocks, 2);
    }
  }
}

// An attempt replays exactly; another attempt has another hand.
TEST(PersonBot, AnAttemptRepeatsAndAnotherAttemptAimsElsewhere) {
  sim::PersonOptions o;
  o.turnLimit = 4;
  auto angles = [&](int attempt) {
    int rescues = 0;
    std::vector<double> out;
    sim::LevelResult r = sim::PlayAsPerson(12, o, attempt, rescues, [&](const sim::TurnReport& t) { out.push_back(t.angle); });
    EXPECT_TRUE(r.error.empty()) << r.error;
    for (double a : out) EXPECT_LE(std::abs(a), sim::kMaxAimDegrees);
    return out;
  };
  const std::vector<double> first = angles(0);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(angles(0), first);
  EXPECT_NE(angles(1), first);
}

// The first ten shipped levels teach: the person-like bot wins each on its first try.
class SchoolLevel : public ::testing::TestWithParam<int> {};

TEST_P(SchoolLevel, IsWonByThePersonLikeBot) {
  sim::PersonTally t = sim::PlayLevelAsPerson(GetParam(), sim::PersonOptions{}, 1);
  ASSERT_EQ(t.error[0], '\0') << t.error;
  EXPECT_EQ(t.wins, 1) << "level " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(FirstTen, SchoolLevel, ::testing::Range(1, 11));

}  // namespace
