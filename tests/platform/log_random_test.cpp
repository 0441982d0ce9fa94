/*
 * Checks the logger and the random source through their public calls. The Log tests attach a
 * LogCapture or a listener, send lines and compare what arrived; the echo, level and enabled
 * settings are static and outlive a test, so each one that would disturb the next test is put back
 * before the assertions. The Random tests seed first, because Random::Range and Random::Value draw
 * from one shared generator, then check bounds, replay and exact numbers. UniformUnit and
 * UniformBelow take a generator as an argument and are tested without that shared state.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <set>
#include <vector>

#include "platform/log.h"
#include "platform/random.h"

using engine::Log;
using engine::LogCapture;
using engine::LogLevel;
using engine::Random;

TEST(Log, ListenersSeeEveryLevelAndTheSwitchMutesThem) {
  Log::SetEcho(false);
  LogCapture capture;
  Log::Info("a");
  Log::Warning("b");
  Log::Error("c");
  Log::SetEnabled(false);
  Log::Error("muted");
  // Back on before the assertions: a failed ASSERT leaves the test at once, and a switch left off
  // would mute the tests that follow.
  Log::SetEnabled(true);
  auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].level, LogLevel::Info);
  EXPECT_EQ(lines[1].level, LogLevel::Warning);
  EXPECT_EQ(lines[2].level, LogLevel::Error);
  EXPECT_EQ(lines[2].text, "c");
  EXPECT_FALSE(capture.Contains("muted"));
}

TEST(Log, EchoLevelQuietsStderrButNotTheListeners) {
  LogCapture capture;
  Log::SetEcho(true);
  Log::SetEchoLevel(LogLevel::Error);
  testing::internal::CaptureStderr();
  Log::Info("quiet info");
  Log::Warning("quiet warning");
  Log::Error("loud error");
  const std::string err = testing::internal::GetCapturedStderr();
  Log::SetEchoLevel(LogLevel::Info);
  Log::SetEcho(false);
  EXPECT_EQ(err, "[error] loud error\n");
  EXPECT_TRUE(capture.Contains("quiet info"));
  EXPECT_TRUE(capture.Contains("quiet warning"));
}

TEST(Log, WithTheSwitchOffOnlyErrorsReachTheTerminal) {
  LogCapture capture;
  Log::SetEcho(true);
  Log::SetEchoLevel(LogLevel::Info);
  Log::SetEnabled(false);
  testing::internal::CaptureStderr();
  Log::Info("off info");
  Log::Warning("off warning");
  Log::Error("off error");
  const std::string err = testing::internal::GetCapturedStderr();
  Log::SetEnabled(true);
  Log::SetEcho(false);
  EXPECT_EQ(err, "[error] off error\n");
  // With the switch off even the error that reached stderr is kept from the listeners.
  EXPECT_TRUE(capture.Lines().empty());
}

TEST(Log, RemovedListenerHearsNothing) {
  Log::SetEcho(false);
  int calls = 0;
  // The callback holds a reference to a local, so it has to be removed before the test returns.
  int id = Log::AddListener([&](LogLevel, const std::string&) { ++calls; });
  Log::Info("x");
  Log::RemoveListener(id);
  Log::Info("y");
  EXPECT_EQ(calls, 1);
}

TEST(Random, IntegerRangeExcludesMaxAndCoversTheRest) {
  Random::InitState(7);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    int v = Random::Range(-2, 3);
    ASSERT_GE(v, -2);
    ASSERT_LT(v, 3);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 5u);
  EXPECT_EQ(Random::Range(4, 4), 4);
  EXPECT_EQ(Random::Range(5, 1), 5);
}

TEST(Random, FloatRangeStaysInsideBothEnds) {
  Random::InitState(11);
  // Both start mid-range, so the last two checks pass only if some draw came within 0.01 of each
  // end.
  float lo = 1.0f, hi = 1.0f;
  for (int i = 0; i < 5000; ++i) {
    float v = Random::Range(0.5f, 1.5f);
    ASSERT_GE(v, 0.5f);
    ASSERT_LE(v, 1.5f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_LT(lo, 0.51f);
  EXPECT_GT(hi, 1.49f);
}

TEST(Random, SameSeedReplaysTheSameDraws) {
  Random::InitState(42);
  int a = Random::Range(0, 1000000);
  float b = Random::Value();
  Random::InitState(42);
  EXPECT_EQ(Random::Range(0, 1000000), a);
  EXPECT_EQ(Random::Value(), b);
}

// The draws a seed gives are ours, not the standard library's: the raw
// mt19937_64 output is fixed by the language standard, and the reductions to
// ranges are our own, so these numbers are the same with every library.
TEST(Random, AFixedSeedGivesTheSameNumbersWithEveryStandardLibrary) {
  // Each number below depends on the draws before it, so adding, removing or moving a call shifts
  // the ones after it.
  Random::InitState(2024);
  std::vector<int> small;
  for (int i = 0; i < 5; ++i) small.push_back(Random::Range(0, 10));
  EXPECT_EQ(small, (std::vector<int>{4, 9, 1, 4, 2}));
  EXPECT_EQ(Random::Range(-1000000, 1000000), 370877);
  // This span is 2^32 - 1 wide, more than an int can hold.
  EXPECT_EQ(Random::Range(INT_MIN, INT_MAX), -1261048207);
  EXPECT_FLOAT_EQ(Random::Range(0.0f, 1.0f), 0.729972899f);
  EXPECT_FLOAT_EQ(Random::Range(-2.5f, 2.5f), -2.1196177f);
  EXPECT_EQ(Random::Below(1000000007), 31330750u);

  std::mt19937_64 g(7);
  EXPECT_DOUBLE_EQ(engine::UniformUnit(g), 0.75438530415285798);
}

// Raw values handed out in order, to see which ones the reduction keeps.
struct Scripted {
  using result_type = uint64_t;
  static constexpr uint64_t min() { return 0; }
  static constexpr uint64_t max() { return UINT64_MAX; }
  std::vector<uint64_t> values;
  size_t next = 0;
  // at() throws once the script runs out, so an extra draw fails the test.
  uint64_t operator()() { return values.at(next++); }
};

TEST(Random, UniformBelowDrawsAgainBelowTheUnevenRemainder) {
  // Raw values below 2^64 mod bound are rejected. For 2^63 + 1 that remainder is 2^63 - 1, so 5
  // and 2^63 - 2 go, and 2^63 + 7 leaves 6.
  const struct {
    uint64_t bound;
    std::vector<uint64_t> raw;
    uint64_t expected;
    size_t used;
  } cases[] = {
      // 2^64 mod 3 = 1: raw 0 would make residue 0 one value more likely.
      {3, {0, 7}, 1, 2},
      {3, {1}, 1, 1},
      {3, {UINT64_MAX}, UINT64_MAX % 3, 1},
      // Half the raw range is uneven for a bound just above 2^63.
      {(1ull << 63) + 1, {5, (1ull << 63) - 2, (1ull << 63) + 7}, 6, 3},
      // Powers of two keep every raw value.
      {1ull << 32, {0}, 0, 1},
      {1, {}, 0, 0},
      {0, {}, 0, 0},
  };
  for (const auto& c : cases) {
    Scripted g{c.raw};
    EXPECT_EQ(engine::UniformBelow(g, c.bound), c.expected) << c.bound;
    EXPECT_EQ(g.next, c.used) << c.bound;
  }
}
