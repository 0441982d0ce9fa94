#include "tools/levelgen/checker.h"

#include <map>
#include <mutex>

#include "game/block_type.h"
#include "game/level_data.h"
#include "game/level_manager.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "tools/levelgen/board.h"
#include "tools/levelgen/generator.h"
#include "tools/levelgen/plan.h"

namespace levelgen {

namespace {

// Collects the error and warning lines logged while alive.
class ErrorLines {
 public:
  ErrorLines() {
    id_ = engine::Log::AddListener([this](engine::LogLevel level, const std::string& text) {
      if (level == engine::LogLevel::Info) return;
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back(text);
    });
  }
  ~ErrorLines() { engine::Log::RemoveListener(id_); }
  ErrorLines(const ErrorLines&) = delete;
  ErrorLines& operator=(const ErrorLines&) = delete;

  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    out.swap(lines_);
    return out;
  }

 private:
  int id_ = 0;
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// The loader turns one or two plain cells into diamond blocks at random;
// they are plain blocks as far as the file is concerned.
Layer FileTypes(const LayerRows& loaded) {
  Layer types = loaded;
  for (auto& row : types)
    for (int& type : row)
      if (type == BlockType::_25_DiamondReward) type = BlockType::_1_Normal;
  return types;
}

class RootGuard {
 public:
  explicit RootGuard(const std::filesystem::path& dir) { engine::Resources::SetRoot(dir); }
  ~RootGuard() { engine::Resources::SetRoot(""); }
  RootGuard(const RootGuard&) = delete;
  RootGuard& operator=(const RootGuard&) = delete;
};

}  // namespace

CheckReport CheckLevels(const std::filesystem::path& dir, const std::function<void(int)>& progress) {
  CheckReport report;
  auto problem = [&](const std::string& text) { report.problems.push_back(text); };
  if (!std::filesystem::is_directory(dir / "map")) {
    problem("no map folder in " + dir.string());
    return report;
  }
  RootGuard root(dir);
  ErrorLines errors;
  // The loader's diamond seeding draws from the engine's generator; a fixed
  // seed makes a check repeatable.
  engine::Random::InitState(1);
  LevelManager levels;
  const LevelLoadSettings settings{kBlockLifeRecent, kStartExtraBall};
  if (!levels.LoadLevelConfig()) {
    for (const std::string& line : errors.Take()) problem(line);
    return report;
  }
  const std::vector<std::string>& lines = levels.levelConfigList();
  for (int level = 1; level <= kLevelCount && level <= static_cast<int>(lines.size()); ++level) {
    // Read like the loader reads it: commas dropped, split at blanks.
    std::string line = lines[static_cast<size_t>(level - 1)];
    std::erase(line, ',');
    std::vector<std::string> elements = level_text::Split(line, " ");
    if (elements.empty() || level_text::ParseInt(elements[0]) != level)
      problem("level configuration line " + std::to_string(level) + " is labelled for another level: \"" +
              lines[static_cast<size_t>(level - 1)] + "\"");
  }

  std::map<uint64_t, int> boards;
  for (int level = 1; level <= kLevelCount; ++level) {
    const std::string label = "level " + std::to_string(level) + ": ";
    levels.currLevel(level);
    const bool loaded = levels.LoadMapData(settings);
    for (const std::string& line : errors.Take()) problem(label + line);
    if (!loaded) continue;
    ++report.levelsLoaded;
    const LevelData& data = levels.levelData();
    for (const std::string& p : BoardProblems(data.layer1Data, data.layer2Data, true)) problem(label + p);
    if (data.ballStartNum - kStartExtraBall < 1) problem(label + "no balls in its configuration line");
    if (data.starMultiple < 1) problem(label + "star multiplier below 1");
    const uint64_t hash = TypeLayerHash(FileTypes(data.layer1Data));
    auto [it, fresh] = boards.emplace(hash, level);
    if (!fresh) problem(label + "same board as level " + std::to_string(it->second));
    if (progress) progress(level);
  }

  // The hundred-ball mode plays map 100 in a single volley: all of it must
  // be on the first screen.
  levels.currLevel(kHundredLevel);
  const bool hundred = levels.LoadHundredData(settings);
  for (const std::string& line : errors.Take()) problem("hundred-ball board: " + line);
  if (hundred && static_cast<int>(levels.levelData().layer1Data.size()) > kVisibleRows)
    problem("hundred-ball board: taller than the screen, its top rows are never reached in one volley");
  return report;
}

}  // namespace levelgen
