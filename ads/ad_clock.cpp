#include "ads/ad_clock.h"

#include "reward/game_utils.h"

namespace {
std::function<int64_t()>& Slot() {
  static std::function<int64_t()> clock;
  return clock;
}
}  // namespace

int64_t AdClock::NowMillis() { return Slot() ? Slot()() : GameUtils::CurrentTimeMillis(); }
void AdClock::Set(std::function<int64_t()> nowMillis) { Slot() = std::move(nowMillis); }
