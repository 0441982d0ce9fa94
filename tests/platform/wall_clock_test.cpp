/*
 * Checks the wall clock reading the system time, an installed source, and engine time counted from
 * a given start. The clock's source and the engine outlive a single test, so the fixture puts both
 * back afterwards.
 */
#include "platform/wall_clock.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/engine.h"

namespace {

using engine::WallClock;
using namespace std::chrono;

WallClock::TimePoint At(const char* iso) {
  WallClock::TimePoint t;
  std::string error;
  // A gtest ASSERT cannot be used in a function returning a value, so a failed parse is reported
  // and the test runs on.
  EXPECT_TRUE(WallClock::ParseIso8601(iso, t, error)) << iso << ": " << error;
  return t;
}

class WallClockTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::Engine::Instance().Reset(); }
  void TearDown() override {
    WallClock::UseSystemClock();
    engine::Engine::Instance().Reset();
  }
};

TEST_F(WallClockTest, DefaultsToTheSystemClock) {
  const auto before = system_clock::now();
  const auto now = WallClock::Now();
  const auto after = system_clock::now();
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
}

TEST_F(WallClockTest, EveryReadingFollowsAnInstalledSourceUntilItIsRemoved) {
  const auto start = At("2025-03-01T08:30:00.250Z");
  WallClock::SetSource([start] { return start; });
  EXPECT_EQ(WallClock::Now(), start);
  EXPECT_EQ(WallClock::NowMillis(), 1740817800250);
  EXPECT_DOUBLE_EQ(WallClock::NowSeconds(), 1740817800.25);
  WallClock::SetSource({});
  // The removed source stood at 1 March, so it would fail this comparison.
  EXPECT_GT(WallClock::Now(), At("2025-06-01"));  // the system clock again
}

TEST_F(WallClockTest, FollowingEngineTimeAdvancesWithUnscaledFrames) {
  engine::Engine::Instance().Step(1.0);  // time before the clock starts does not count
  WallClock::FollowEngineTime(At("2025-01-01T23:59:59Z"));
  EXPECT_EQ(WallClock::FormatIso8601(WallClock::Now()), "2025-01-01T23:59:59Z");
  engine::Time::timeScale(0);  // a paused game: wall time goes on
  // 30 frames of 1/60 s add 0.5 s.
  for (int i = 0; i < 30; ++i) engine::Engine::Instance().Step(1.0 / 60.0);
  EXPECT_EQ(WallClock::FormatIso8601(WallClock::Now()), "2025-01-01T23:59:59.500Z");
  engine::Engine::Instance().Advance(1.0);
  // 23:59:59.5 plus 1 s crosses midnight; the first 19 characters leave out the fraction.
  EXPECT_EQ(WallClock::FormatIso8601(WallClock::Now()).substr(0, 19), "2025-01-02T00:00:00");
  engine::Time::timeScale(1);
}

}  // namespace
