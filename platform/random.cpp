#include "platform/random.h"

namespace engine {

std::mt19937_64& Random::Engine() {
  static std::mt19937_64 engine(0x5eed5eedULL);
  return engine;
}

void Random::InitState(uint64_t seed) { Engine().seed(seed); }

int Random::Range(int min, int max) {
  if (max <= min) return min;
  // Work in 64 bits so the span of any two ints fits.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - static_cast<int64_t>(min));
  return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(Below(span)));
}

float Random::Range(float min, float max) {
  if (max <= min) return min;
  // 24 bits of mantissa, scaled to include both ends exactly.
  constexpr uint32_t kSteps = 1u << 24;
  const double t = static_cast<double>(Below(kSteps + 1)) / kSteps;
  return static_cast<float>(min + (static_cast<double>(max) - min) * t);
}

float Random::Value() { return Range(0.0f, 1.0f); }

uint64_t Random::Below(uint64_t bound) { return UniformBelow(Engine(), bound); }

uint64_t Random::Bits() { return Engine()(); }

}  // namespace engine
