#pragma once
// The one source of randomness. Everything that draws goes through Random so a
// seed replays a whole run (the scenario runner and tests rely on that).
//
// The generator (mt19937_64) gives the same raw numbers everywhere; the
// standard distributions do not (each library reduces them its own way, so a
// seed would place different blocks with libstdc++ and libc++). Ranges and
// weighted draws therefore reduce the raw output here, by rules of our own.
#include <cstdint>
#include <random>

namespace engine {

// Uniform in [0, bound) from raw 64-bit output, without bias: a raw value
// below 2^64 mod bound is drawn again, so every residue has the same number
// of raw values behind it. Answers 0 for a bound of 0 or 1 (drawing nothing).
template <class Generator>
uint64_t UniformBelow(Generator& g, uint64_t bound) {
  static_assert(Generator::min() == 0 && Generator::max() == UINT64_MAX, "needs full 64-bit output");
  if (bound <= 1) return 0;
  const uint64_t reject = (0 - bound) % bound;  // 2^64 mod bound
  for (;;) {
    const uint64_t r = g();
    if (r >= reject) return r % bound;
  }
}

// Uniform double in [0, 1): the top 53 bits of one raw value.
template <class Generator>
double UniformUnit(Generator& g) {
  static_assert(Generator::min() == 0 && Generator::max() == UINT64_MAX, "needs full 64-bit output");
  return static_cast<double>(g() >> 11) * 0x1.0p-53;
}

class Random {
 public:
  static void InitState(uint64_t seed);
  // Uniform integer in [min, max); answers min when max <= min.
  static int Range(int min, int max);
  // Uniform float in [min, max], both ends reachable.
  static float Range(float min, float max);
  // Uniform float in [0, 1].
  static float Value();
  // Uniform in [0, bound) (0 when bound is 0).
  static uint64_t Below(uint64_t bound);
  // 64 random bits (identifiers).
  static uint64_t Bits();
  static std::mt19937_64& Engine();
};

}  // namespace engine
