/*
 * Reads the wall clock through one replaceable source shared by the whole process, and converts
 * its times to and from ISO 8601 text. Now() asks the installed source, or the system clock when
 * there is none; the millisecond and second readings derive from it, so a new source changes them
 * together. FollowEngineTime installs a source computed from the engine's unscaled time. Parsing
 * and formatting touch no shared state and work in UTC.
 */
#include "platform/wall_clock.h"

#include <cstdio>
#include <memory>
#include <mutex>

#include "platform/engine.h"

namespace engine {

namespace {

struct State {
  std::mutex mutex;
  std::shared_ptr<const WallClock::Source> source;  // null: the system clock
};

State& Shared() {
  static State* state = new State();  // never destroyed: readers may run during exit
  return *state;
}

// Reads exactly `count` decimal digits at text[pos]; false when they are not there.
bool Digits(const std::string& text, size_t& pos, size_t count, int& value) {
  // pos moves only when the whole number is there, so a failed read leaves it in place; value may
  // already hold part of the number.
  if (pos + count > text.size()) return false;
  value = 0;
  for (size_t i = 0; i < count; ++i) {
    const char c = text[pos + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  pos += count;
  return true;
}

// Steps over c if it comes next and otherwise leaves pos alone, so it serves required and optional
// separators alike.
bool Take(const std::string& text, size_t& pos, char c) {
  if (pos < text.size() && text[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

}  // namespace

WallClock::TimePoint WallClock::Now() {
  std::shared_ptr<const Source> source;
  {
    State& s = Shared();
    std::lock_guard<std::mutex> hold(s.mutex);
    // Only the pointer is copied under the lock; the source runs after the lock is released. A
    // slow source therefore does not hold up other threads, and the copy keeps it alive if it is
    // replaced meanwhile.
    source = s.source;
  }
  return source ? (*source)() : std::chrono::system_clock::now();
}

int64_t WallClock::NowMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(Now().time_since_epoch()).count();
}

double WallClock::NowSeconds() {
  // From whole microseconds: the finest step every C++ library's system
  // clock holds (libstdc++ counts nanoseconds, libc++ microseconds), so a
  // followed clock reads the same seconds in every build.
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(Now().time_since_epoch()).count();
  return static_cast<double>(us) / 1e6;
}

void WallClock::SetSource(Source source) {
  State& s = Shared();
  std::lock_guard<std::mutex> hold(s.mutex);
  // An empty function is stored as null, the one case Now() tests for.
  s.source = source ? std::make_shared<const Source>(std::move(source)) : nullptr;
}

void WallClock::FollowEngineTime(TimePoint start) {
  // Taken once, at installation: with origin 12 s, a reading at engine time 12.5 s gives start
  // plus 0.5 s.
  const double origin = Time::unscaledTimeAsDouble();
  SetSource([start, origin] {
    const double elapsed = Time::unscaledTimeAsDouble() - origin;
    // Rounded to whole microseconds (see NowSeconds), so 30 frames of
    // 1/60 s read as exactly half a second, in every build alike.
    return start + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                       std::chrono::round<std::chrono::microseconds>(std::chrono::duration<double>(elapsed)));
  });
}

bool WallClock::ParseIso8601(const std::string& text, TimePoint& out, std::string& error) {
  using namespace std::chrono;
  size_t pos = 0;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
  long long fractionNs = 0;
  if (!Digits(text, pos, 4, y) || !Take(text, pos, '-') || !Digits(text, pos, 2, mo) || !Take(text, pos, '-') ||
      !Digits(text, pos, 2, d)) {
    error = "expected an ISO 8601 date and time such as \"2025-03-01T08:30:00Z\"";
    return false;
  }
  // ok() knows month lengths and leap years: 2024-02-29 passes, 2025-02-29 does not.
  const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  if (!date.ok()) {
    error = "no such date";
    return false;
  }
  if (pos < text.size() && (text[pos] == 'T' || text[pos] == ' ')) {
    ++pos;
    if (!Digits(text, pos, 2, h) || !Take(text, pos, ':') || !Digits(text, pos, 2, mi)) {
      error = "expected the time as HH:MM or HH:MM:SS";
      return false;
    }
    if (Take(text, pos, ':')) {
      if (!Digits(text, pos, 2, sec)) {
        error = "expected the seconds as two digits";
        return false;
      }
      if (Take(text, pos, '.') || Take(text, pos, ',')) {
        // Nanoseconds worth of the first decimal: ".25" adds 2 x 100,000,000 and 5 x 10,000,000,
        // giving 250,000,000. After nine digits scale is 0, so further digits are read but add
        // nothing.
        long long scale = 100'000'000;
        size_t first = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
          if (scale > 0) fractionNs += (text[pos] - '0') * scale;
          scale /= 10;
          ++pos;
        }
        if (pos == first) {
          error = "expected digits after the decimal point";
          return false;
        }
      }
    }
    if (h > 23 || mi > 59 || sec > 59) {
      error = "no such time of day";
      return false;
    }
  }
  int offsetMinutes = 0;
  if (pos < text.size()) {
    if (text[pos] == 'Z' || text[pos] == 'z') {
      ++pos;
    } else if (text[pos] == '+' || text[pos] == '-') {
      const int sign = text[pos] == '-' ? -1 : 1;
      ++pos;
      int oh = 0, om = 0;
      if (!Digits(text, pos, 2, oh)) {
        error = "expected the zone offset as +HH:MM";
        return false;
      }
      // Colon and minutes may be left out: +08:00, +0800 and +08 give the same 480 minutes.
      Take(text, pos, ':');
      if (pos < text.size() && !Digits(text, pos, 2, om)) {
        error = "expected the zone offset as +HH:MM";
        return false;
      }
      if (oh > 23 || om > 59) {
        error = "no such zone offset";
        return false;
      }
      offsetMinutes = sign * (oh * 60 + om);
    }
  }
  if (pos != text.size()) {
    error = "unexpected text after the date and time";
    return false;
  }
  // Local time runs ahead of UTC by the offset, so the offset is subtracted: 08:30 at +08:00 is
  // 00:30 UTC. out is written only here, after the checks have passed.
  const auto local = sys_days(date) + hours(h) + minutes(mi) + seconds(sec) + nanoseconds(fractionNs);
  out = time_point_cast<system_clock::duration>(local - minutes(offsetMinutes));
  return true;
}

std::string WallClock::FormatIso8601(TimePoint t) {
  using namespace std::chrono;
  // floor rounds toward the past, also before 1970: one millisecond before the epoch falls on
  // 1969-12-31 at 23:59:59.999, where truncation would pick the wrong day.
  const auto ms = floor<milliseconds>(t);
  const auto dayStart = floor<days>(ms);
  const year_month_day date{dayStart};
  const hh_mm_ss<milliseconds> time{ms - dayStart};
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
                        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                        static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                        static_cast<int>(time.seconds().count()));
  std::string out(buf, static_cast<size_t>(n));
  if (const auto sub = time.subseconds().count(); sub != 0) {
    std::snprintf(buf, sizeof buf, ".%03d", static_cast<int>(sub));
    out += buf;
  }
  return out + "Z";
}

}  // namespace engine
