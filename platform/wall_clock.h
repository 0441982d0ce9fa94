#pragma once
// The game's one wall clock: the local date and time it reads for reward
// intervals, notification schedules, the sound throttle and configuration
// timestamps. Frame time (engine.h) is a different thing: it stops when the
// game is paused; this clock does not.
//
// By default it is the system clock. The headless runner and tests install a
// source instead, for example one that starts at a fixed date and advances
// with the engine's unscaled time, so a run reads the same times however fast
// the machine plays it. Any thread may read it; install sources on the main
// thread before the readers start.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace engine {

class WallClock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;
  using Source = std::function<TimePoint()>;

  static TimePoint Now();
  // Whole milliseconds since 1970-01-01 00:00 UTC, fraction dropped.
  static int64_t NowMillis();
  // Seconds since 1970-01-01 00:00 UTC, with the fraction.
  static double NowSeconds();

  // Replaces the source; an empty one returns to the system clock.
  static void SetSource(Source source);
  // A clock that reads `start` now and then advances with the engine's
  // unscaled time (Time::unscaledTimeAsDouble()).
  static void FollowEngineTime(TimePoint start);
  static void UseSystemClock() { SetSource({}); }

  // Reads an ISO 8601 date and time: "2025-03-01T08:30:00Z",
  // "2025-03-01T08:30:00.250+08:00", "2025-03-01 08:30", "2025-03-01".
  // Without a zone the time is UTC. False with a reason for anything else.
  static bool ParseIso8601(const std::string& text, TimePoint& out, std::string& error);
  // "2025-03-01T08:30:00.250Z" (milliseconds shown only when not zero).
  static std::string FormatIso8601(TimePoint t);
};

}  // namespace engine
