#include <gtest/gtest.h>

#include <set>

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

TEST(Log, RemovedListenerHearsNothing) {
  Log::SetEcho(false);
  int calls = 0;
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
