#pragma once
// The one source of randomness. Everything that draws goes through Random so a
// seed replays a whole run (the scenario runner and tests rely on that).
#include <cstdint>
#include <random>

namespace engine {

class Random {
 public:
  static void InitState(uint64_t seed);
  // Uniform integer in [min, max); answers min when max <= min.
  static int Range(int min, int max);
  // Uniform float in [min, max], both ends reachable.
  static float Range(float min, float max);
  // Uniform float in [0, 1].
  static float Value();
  // 64 random bits (identifiers).
  static uint64_t Bits();
  static std::mt19937_64& Engine();
};

}  // namespace engine
