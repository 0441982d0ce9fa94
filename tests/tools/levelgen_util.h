#pragma once
// The default design, generated once per test binary: several suites read it.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/levelgen/generator.h"

namespace levelgen_test {

inline const std::vector<levelgen::GeneratedLevel>& DefaultLevels() {
  static const std::vector<levelgen::GeneratedLevel> levels = levelgen::GenerateAll(levelgen::kDefaultSeed);
  return levels;
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace levelgen_test
