#pragma once
// Loads every shipped level through the game's own loader and reports what
// would go wrong in play: load errors, broken board rules, bad
// configuration lines and repeated boards.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace levelgen {

struct CheckReport {
  int levelsLoaded = 0;
  std::vector<std::string> problems;
};

// `dir` is an assets folder (holding map/). The resources root is pointed at
// it for the check and set back to the default afterwards.
CheckReport CheckLevels(const std::filesystem::path& dir, const std::function<void(int)>& progress = {});

}  // namespace levelgen
