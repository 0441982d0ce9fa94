#pragma once
// The level generator's own random source. The shipped level files must come
// out byte for byte the same from the same seed on every compiler and library
// version, so neither std:: distributions nor the engine's shared generator
// are used: SplitMix64 for the bits, hand-written reductions for the ranges.
#include <cstdint>
#include <vector>

namespace levelgen {

class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}

  // A stream for one purpose of one level, independent of every other.
  static Rng For(uint64_t seed, uint64_t level, uint64_t attempt) {
    Rng mixer(seed ^ 0x6A09E667F3BCC909ull);
    uint64_t s = mixer.Next() ^ (level * 0x9E3779B97F4A7C15ull);
    Rng second(s);
    return Rng(second.Next() ^ (attempt * 0xBF58476D1CE4E5B9ull) ^ 0x94D049BB133111EBull);
  }

  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  // Uniform in [lo, hi], both ends included; lo when hi < lo. Rejection keeps
  // it exactly uniform.
  int Int(int lo, int hi) {
    if (hi <= lo) return lo;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
    const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t x;
    do x = Next();
    while (x >= limit);
    return static_cast<int>(static_cast<int64_t>(lo) + static_cast<int64_t>(x % span));
  }

  // Uniform in [0, 1), 53 bits.
  double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  double Real(double lo, double hi) { return lo + (hi - lo) * Unit(); }
  bool Chance(double p) { return Unit() < p; }

  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[static_cast<size_t>(Int(0, static_cast<int>(items.size()) - 1))];
  }

  // Index drawn with the given non-negative weights; -1 when all are 0.
  int Weighted(const std::vector<double>& weights) {
    double total = 0;
    for (double w : weights) total += w;
    if (total <= 0) return -1;
    double x = Unit() * total;
    for (size_t i = 0; i < weights.size(); ++i) {
      if (x < weights[i]) return static_cast<int>(i);
      x -= weights[i];
    }
    for (size_t i = weights.size(); i-- > 0;)
      if (weights[i] > 0) return static_cast<int>(i);
    return -1;
  }

  template <typename T>
  void Shuffle(std::vector<T>& items) {
    for (size_t i = items.size(); i > 1; --i) {
      size_t j = static_cast<size_t>(Int(0, static_cast<int>(i) - 1));
      std::swap(items[i - 1], items[j]);
    }
  }

 private:
  uint64_t state_;
};

}  // namespace levelgen
