/*
 * Reads time from the clock installed with Set, or from engine::WallClock while the slot is empty.
 */
#include "ads/ad_clock.h"

#include "platform/wall_clock.h"

namespace {
std::function<int64_t()>& Slot() {
  static std::function<int64_t()> clock;
  return clock;
}
}  // namespace

int64_t AdClock::NowMillis() { return Slot() ? Slot()() : engine::WallClock::NowMillis(); }
void AdClock::Set(std::function<int64_t()> nowMillis) { Slot() = std::move(nowMillis); }
