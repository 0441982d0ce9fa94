#pragma once
// Small builders for level texts used by the level tests.
#include <string>
#include <vector>

#include "platform/random.h"

namespace level_test {

// A map text whose "=" pieces 2 and 4 are `types` and `lives`, framed like
// the shipped files (a header and one block per layer).
inline std::string MapText(const std::string& types, const std::string& lives) {
  return "[header]\nwidth=11\n[layer] type=\n" + types + "\n[layer]\nname=life\ndata=\n" + lives + "\n";
}

// Values written one after another, each followed by a comma, 11 a line.
inline std::string Values(const std::vector<int>& values) {
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) {
    text += std::to_string(values[i]) + ",";
    if (i % 11 == 10) text += "\n";
  }
  return text;
}

// A seed whose first Range(1, 3) draw answers `wanted`, so a test can pick
// how many diamond blocks a level asks for.
inline uint64_t SeedWantingDiamonds(int wanted) {
  for (uint64_t seed = 1;; ++seed) {
    engine::Random::InitState(seed);
    if (engine::Random::Range(1, 3) == wanted) return seed;
  }
}

}  // namespace level_test
