#pragma once
// The default design, generated once per test binary: several suites read it.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/levelgen/generator.h"

namespace levelgen_test {

// The default design with the lives as designed, before any life tuning.
inline const std::vector<levelgen::GeneratedLevel>& DesignedLevels() {
  static const std::vector<levelgen::GeneratedLevel> levels = levelgen::GenerateAll(levelgen::kDefaultSeed);
  return levels;
}

// The default design with the checked-in life tuning.
inline const std::vector<levelgen::GeneratedLevel>& DefaultLevels() {
  static const std::vector<levelgen::GeneratedLevel> levels = [] {
    std::string error;
    auto tuning = levelgen::ReadLifeTuning(BV_LIFE_TUNING, error);
    return levelgen::GenerateAll(levelgen::kDefaultSeed, {}, tuning ? *tuning : levelgen::LifeTuning{});
  }();
  return levels;
}

// The default design with the star multipliers set from the checked-in bot
// scores: what the game ships.
inline const std::vector<levelgen::GeneratedLevel>& ShippedDesign() {
  static const std::vector<levelgen::GeneratedLevel> levels = [] {
    std::vector<levelgen::GeneratedLevel> out = DefaultLevels();
    std::string error;
    if (auto scores = levelgen::ReadStarScores(BV_STAR_SCORES, error)) levelgen::ApplyStarScores(out, *scores);
    return out;
  }();
  return levels;
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace levelgen_test
