#pragma once
// The default design, generated once per test binary: several suites read it.
#include <vector>

#include "tools/levelgen/generator.h"

namespace levelgen_test {

inline const std::vector<levelgen::GeneratedLevel>& DefaultLevels() {
  static const std::vector<levelgen::GeneratedLevel> levels = levelgen::GenerateAll(levelgen::kDefaultSeed);
  return levels;
}

}  // namespace levelgen_test
