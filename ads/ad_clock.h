#pragma once
// The wall clock the ad layer reads (busy-flag timeouts, failure reports, the
// splash gap, the first-run time of the close handler): the game's one wall
// clock (engine::WallClock, which the scenario runner drives), unless a test
// installs its own.
#include <cstdint>
#include <functional>

class AdClock {
 public:
  // Milliseconds since 1970-01-01 UTC.
  static int64_t NowMillis();
  static void Set(std::function<int64_t()> nowMillis);
};
