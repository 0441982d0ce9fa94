#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/tween.h"
#include "sim/bot.h"
#include "sim/game_session.h"
#include "sim/scenario.h"

namespace {

// A small candidate set keeps this fast under the sanitizers; the full set
// runs in brickvolley-bot.
sim::BotOptions SampleOptions() {
  sim::BotOptions o;
  o.angles = {-70, -50, -30, -10, 10, 30, 50, 70};
  o.jobs = 2;
  o.turnLimit = 60;
  o.childTimeoutSeconds = 120;
  return o;
}

class ShippedLevel : public ::testing::TestWithParam<int> {};

// The fixed sample of shipped levels is won with the default configuration
// record (15 extra balls, lives x 0.8).
TEST_P(ShippedLevel, IsWonWithTheDefaultRecord) {
  std::vector<sim::TurnReport> turns;
  sim::LevelResult r = sim::PlayLevel(GetParam(), SampleOptions(), [&](const sim::TurnReport& t) { turns.push_back(t); });
  ASSERT_TRUE(r.error.empty()) << r.error;
  EXPECT_TRUE(r.won) << "level " << GetParam() << " lost after " << r.turns << " turns";
  EXPECT_EQ(static_cast<int>(turns.size()), r.turns);
  EXPECT_GT(r.score, 0);
  EXPECT_GE(r.stars, 1);
  int destroyed = 0;
  for (auto& t : turns) destroyed += t.blocksDestroyed;
  EXPECT_GT(destroyed, 0);
}

INSTANTIATE_TEST_SUITE_P(Sample, ShippedLevel, ::testing::Values(1, 2, 10, 50, 100));

TEST(Bot, TheSameSeedPlaysTheSameGame) {
  sim::BotOptions o = SampleOptions();
  o.angles = {-40, -10, 20, 50};
  o.extraBalls = 0;
  std::vector<double> a, b;
  sim::LevelResult ra = sim::PlayLevel(2, o, [&](const sim::TurnReport& t) { a.push_back(t.angle); });
  o.jobs = 1;  // how many copies run at once must not matter
  sim::LevelResult rb = sim::PlayLevel(2, o, [&](const sim::TurnReport& t) { b.push_back(t.angle); });
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, b);
  EXPECT_EQ(ra.score, rb.score);
  EXPECT_EQ(ra.turns, rb.turns);
  // The copies start from the parent's press: each turn's trial of the aim
  // then played did exactly what the played shot did.
  EXPECT_EQ(ra.foretold, ra.turns);
}

// The bot presses once and aims every trial from there: a shot begun and
// finished is the same shot, to the last snapshot field, as a whole one.
TEST(Bot, AShotBegunThenFinishedIsTheWholeShot) {
  const double aims[] = {-40, 25, 60};
  auto play = [&](bool halves) {
    sim::Scenario scenario;
    scenario.seed = 3;
    sim::GameSession session(scenario);
    std::string error;
    EXPECT_TRUE(session.SetUp(error)) << error;
    EXPECT_TRUE(session.StartLevel(3, error)) << error;
    const std::string start = session.Snapshot().dump();
    for (double a : aims) {
      if (!session.State().started) break;
      bool ok = halves ? session.BeginShot(error) && session.FinishShot(a, error) : session.Shoot(a, error);
      EXPECT_TRUE(ok) << error;
    }
    std::string end = session.Snapshot().dump();
    EXPECT_NE(end, start);  // the shots did something
    return end;
  };
  const std::string whole = play(false), halves = play(true);
  EXPECT_EQ(whole, halves);
}

// A trial shot (looks frozen from the release to the end of the turn) does
// exactly what the real shot does, and the looks play again after it.
TEST(Bot, ATrialShotIsTheRealShot) {
  const double aims[] = {-60, -20, 35, 70};
  auto play = [&](bool trial) {
    sim::Scenario scenario;
    scenario.seed = 5;
    sim::GameSession session(scenario);
    std::string error;
    EXPECT_TRUE(session.SetUp(error)) << error;
    EXPECT_TRUE(session.StartLevel(12, error)) << error;
    session.SetTrial(trial);
    std::vector<std::string> states;
    for (double a : aims) {
      if (!session.State().started || session.State().won) break;
      EXPECT_TRUE(session.BeginShot(error) && session.FinishShot(a, error)) << error;
      EXPECT_FALSE(engine::DOTween::LooksFrozen());
      const sim::BoardState b = session.State();
      states.push_back(std::to_string(b.round) + " " + std::to_string(b.allLife) + " " + std::to_string(b.blocks) +
                       " " + std::to_string(b.lowestRow) + " " + std::to_string(b.balls) + " " +
                       std::to_string(b.score) + " " + std::to_string(session.LastFlightSeconds()));
    }
    states.push_back(session.Snapshot().dump());
    return states;
  };
  const std::vector<std::string> real = play(false), trial = play(true);
  ASSERT_GE(real.size(), 3u);
  EXPECT_EQ(real, trial);
}

TEST(Bot, ABeginShotTheGameRefusesSaysWhy) {
  sim::Scenario scenario;
  sim::GameSession session(scenario);
  std::string error;
  ASSERT_TRUE(session.SetUp(error)) << error;
  EXPECT_FALSE(session.BeginShot(error));  // no level started yet
  EXPECT_NE(error.find("shooting is not allowed now"), std::string::npos) << error;
}

// The random-aim player tries nothing ahead and replays the same game for
// the same seed; another seed aims elsewhere.
TEST(Bot, RandomAimPlaysWithoutTrialsAndRepeatsForTheSameSeed) {
  sim::BotOptions o = SampleOptions();
  o.randomAim = true;
  o.turnLimit = 4;
  auto play = [&](long long seed) {
    o.seed = seed;
    std::vector<double> angles;
    sim::LevelResult r = sim::PlayLevel(9, o, [&](const sim::TurnReport& t) { angles.push_back(t.angle); });
    EXPECT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.trials, 0);
    for (double a : angles) EXPECT_LE(std::abs(a), sim::kMaxAimDegrees);
    return angles;
  };
  const std::vector<double> first = play(1);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(play(1), first);
  EXPECT_NE(play(2), first);
}

// The coarse-to-fine search (the tool's default) refines around its best
// candidates; which copies finish first must not change what it picks.
TEST(Bot, TheSearchDoesNotDependOnHowManyCopiesRun) {
  sim::BotOptions o;
  o.turnLimit = 1;  // level 9 takes more than one turn, so nothing cuts the search short
  o.jobs = 3;
  o.childTimeoutSeconds = 120;
  std::vector<double> a, b;
  sim::LevelResult ra = sim::PlayLevel(9, o, [&](const sim::TurnReport& t) { a.push_back(t.angle); });
  o.jobs = 1;
  sim::LevelResult rb = sim::PlayLevel(9, o, [&](const sim::TurnReport& t) { b.push_back(t.angle); });
  ASSERT_TRUE(ra.error.empty()) << ra.error;
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, b);
  EXPECT_EQ(ra.score, rb.score);
  ASSERT_FALSE(ra.won);
  // More than the coarse fan was tried: the refinement ran.
  EXPECT_GT(ra.trials, static_cast<int>(sim::DefaultSearch().coarse.size()));
  EXPECT_LE(ra.foretold, ra.turns);
}

// Every candidate is an aim the game accepts (it refuses 85 degrees and
// flatter: nothing would fly and the turn would repeat until the limit).
TEST(Bot, CandidatesAreAimsTheGameAccepts) {
  std::vector<double> all = sim::DefaultAngles();
  sim::SearchPlan plan = sim::DefaultSearch();
  all.insert(all.end(), plan.coarse.begin(), plan.coarse.end());
  for (double a : all) EXPECT_LE(std::abs(a), sim::kMaxAimDegrees) << a;
}

TEST(Bot, RateOrdersWinsSafetyAndDamage) {
  sim::ShotOutcome win{true, true, false, 1, 1, -1, 12};
  sim::ShotOutcome loss{true, false, true, 50, 5, 11, 12};
  sim::ShotOutcome failed{};
  sim::ShotOutcome safe{true, false, false, 10, 1, 5, 12};
  sim::ShotOutcome more{true, false, false, 30, 2, 5, 12};
  sim::ShotOutcome danger{true, false, false, 60, 3, 10, 12};  // one row above the losing row
  EXPECT_GT(sim::Rate(win), sim::Rate(more));
  EXPECT_GT(sim::Rate(more), sim::Rate(safe));
  EXPECT_GT(sim::Rate(safe), sim::Rate(danger));
  EXPECT_GT(sim::Rate(danger), sim::Rate(loss));
  EXPECT_GT(sim::Rate(loss), sim::Rate(failed));
  sim::ShotOutcome refused = safe;
  refused.shot = false;
  refused.lifeRemoved = refused.blocksDestroyed = 0;
  EXPECT_GT(sim::Rate(loss), sim::Rate(refused));
  sim::ShotOutcome gained = safe;
  gained.ballsGained = 2;
  EXPECT_GT(sim::Rate(gained), sim::Rate(safe));
}

// Damage to the rows about to land is worth more than the same damage
// higher up: a shot that clears the bottom wins over one that scores more
// above a wall that then walks to the floor.
TEST(Bot, RatePrefersClearingTheRowsAboutToLand) {
  // Before the shot the row three above the losing one holds 300 lives.
  sim::ShotOutcome high{true, false, false, 300, 6, 9, 40};  // all of it taken higher up
  high.lifeNearFloor = {0, 0, 300, 150};
  sim::ShotOutcome low{true, false, false, 200, 3, 9, 40};  // all of it taken from that row
  low.lifeNearFloor = {0, 0, 100, 150};
  EXPECT_GT(sim::Rate(low), sim::Rate(high));
  // The sooner a life lands, the more it weighs.
  sim::ShotOutcome soon = low, late = low;
  soon.lifeNearFloor = {100, 0, 0, 150};
  late.lifeNearFloor = {0, 0, 0, 250};
  EXPECT_GT(sim::Rate(late), sim::Rate(soon));
}

TEST(Bot, LevelListsParse) {
  struct Case {
    const char* text;
    std::vector<int> levels;  // empty: refused
  } cases[] = {
      {"1-3", {1, 2, 3}},
      {"5,2,5,3-4", {5, 2, 3, 4}},
      {"1-10/4", {1, 5, 9}},
      {"1240", {1240}},
      {"0", {}},
      {"1241", {}},
      {"3-1", {}},
      {"1-", {}},
      {"", {}},
      {"1,,2", {}},
      {"1-10/0", {}},
      {"x", {}},
  };
  for (const Case& c : cases) {
    std::string error;
    auto levels = sim::ParseLevels(c.text, 1240, error);
    if (c.levels.empty()) {
      EXPECT_FALSE(levels) << c.text;
      EXPECT_NE(error.find("bad level range"), std::string::npos) << c.text;
    } else {
      ASSERT_TRUE(levels) << c.text << ": " << error;
      EXPECT_EQ(*levels, c.levels) << c.text;
    }
  }
}

}  // namespace
