/*
 * Turns the current level number into a playable board and builds random rows for the Infinite
 * mode. Both board loads go through LoadBoard, which reads the current level's configuration line,
 * parses a map text into a local LevelData and moves that into the shared member as its last step,
 * so a failed load leaves the previous board in place. Setting the level only stores the number
 * and notifies; loading its board is a separate call that must come afterwards.
 */
#include "game/level_manager.h"

#include <algorithm>
#include <climits>

#include "platform/log.h"
#include "platform/random.h"
#include "platform/resources.h"

LevelManager& LevelManager::Instance() {
  static LevelManager instance;
  return instance;
}

LevelManager::LevelManager() = default;

void LevelManager::currLevel(int value) {
  if (value <= 0)
    _currLevel = MaxLevel;
  else if (value > MaxLevel)
    _currLevel = MinLevel;
  else
    _currLevel = value;
  // Called after the assignment, so a handler that reads currLevel() gets the wrapped number, for
  // example 1 after a set to 1241.
  if (onLevelChange) onLevelChange();
}

void LevelManager::LevelRedPacket(int value) {
  levelRedPacket = value;
  if (value == 0 && onRedPacketCleared) onRedPacketCleared();
}

std::string LevelManager::MapPath(int number) { return "map/mapdata" + std::to_string(number); }

bool LevelManager::LoadLevelConfig() {
  std::optional<std::string> text = engine::Resources::LoadText(LevelConfigPath);
  if (!text) {
    engine::Log::Error(std::string("Level configuration \"") + LevelConfigPath + "\" not found");
    return false;
  }
  // Split keeps empty pieces, so a blank line still takes up an index and line n stays the
  // configuration of level n.
  levelConfigList_ = level_text::Split(*text, "\n");
  levelConfigLoaded = true;
  return true;
}

bool LevelManager::LoadMapData(const LevelLoadSettings& settings) {
  if (!LoadBoard(_currLevel, settings, true, "Level " + std::to_string(_currLevel))) return false;
  // Reached only after a successful load, so a failed one keeps the red packet value and does not
  // fire onRedPacketCleared.
  LevelRedPacket(0);
  return true;
}

bool LevelManager::LoadHundredData(const LevelLoadSettings& settings) {
  // The ball manager gives this mode its hundred balls; no extra balls here.
  return LoadBoard(HundredMapNumber, settings, false,
                   "Hundred-ball board for level " + std::to_string(_currLevel));
}

bool LevelManager::LoadBoard(int mapNumber, const LevelLoadSettings& settings, bool addExtraBall,
                             const std::string& label) {
  auto fail = [&](const std::string& problem) {
    engine::Log::Error(label + " not loaded: " + problem);
    return false;
  };
  if (!levelConfigLoaded && !LoadLevelConfig())
    return fail(std::string("level configuration \"") + LevelConfigPath + "\" not found");

  // The setter keeps _currLevel at 1 or more, so the subtraction cannot go below 0; level 1 reads
  // index 0. The hundred-ball board also takes its line by the current level, although its map
  // number is fixed.
  const size_t lineIndex = static_cast<size_t>(_currLevel - 1);
  if (lineIndex >= levelConfigList_.size())
    return fail("no line " + std::to_string(_currLevel) + " in the level configuration (it has " +
                std::to_string(levelConfigList_.size()) + ")");
  const std::string& line = levelConfigList_[lineIndex];
  std::string error;
  std::optional<int> balls = LevelData::ParseLevelBallNumConfig(line, &error);
  // Skipped when the ball count failed to parse, so error still holds that first reason.
  std::optional<int> multiple = balls ? LevelData::ParseLevelStarMultiConfig(line, &error) : std::nullopt;
  if (!balls || !multiple)
    return fail("level configuration line " + std::to_string(_currLevel) + " malformed: " + error);

  const std::string path = MapPath(mapNumber);
  std::optional<std::string> text = engine::Resources::LoadText(path);
  if (!text) return fail("map \"" + path + "\" not found");
  LevelData data;
  if (!data.InitLayerData(*text, settings.blockLifeRecent, &error))
    return fail("map \"" + path + "\" malformed: " + error);

  // Summed as long long so a huge extra-ball setting cannot overflow before the range check. A
  // line with 47 balls and 15 extra gives 62.
  const long long ballCount = static_cast<long long>(*balls) + (addExtraBall ? settings.startExtraBall : 0);
  if (ballCount < 1 || ballCount > LevelData::kMaxBallCount)
    return fail("ball count " + std::to_string(ballCount) + " of level configuration line " +
                std::to_string(_currLevel) + " with " + std::to_string(addExtraBall ? settings.startExtraBall : 0) +
                " extra balls is not 1 to " + std::to_string(LevelData::kMaxBallCount));
  data.ballStartNum = static_cast<int>(ballCount);
  data.blockAllCount = data.GetBlockCount();
  data.starMultiple = *multiple;
  _levelData = std::move(data);
  return true;
}

BlockRow LevelManager::CreateOneInfiniteRow(int round) const {
  constexpr int kColumns = LevelData::kColumns;
  const int addBallColumn = engine::Random::Range(0, kColumns);
  const int base = round < 50 ? 4 : round < 100 ? 5 : round < 150 ? 6 : 7;
  // The upper bound is exclusive, as the list lookup below relies on. Round 120 has base 6 and so
  // gets 6 to 8 blocks. The largest possible draw, 9, still fits the 10 columns left beside the
  // extra ball, which lets the loop below finish.
  const int blockCount = engine::Random::Range(base, base + 3);

  std::vector<int> columns;
  while (static_cast<int>(columns.size()) < blockCount) {
    int column = engine::Random::Range(0, kColumns);
    if (column == addBallColumn || std::find(columns.begin(), columns.end(), column) != columns.end()) continue;
    columns.push_back(column);
  }

  BlockRow row;
  row.reserve(kColumns);
  bool rayPlaced = false;  // at most one horizontal ray per row
  for (int column = 0; column < kColumns; ++column) {
    int type = BlockType::_0_Null;
    if (column == addBallColumn) {
      type = BlockType::_21_AddOneBall;
    } else if (std::find(columns.begin(), columns.end(), column) != columns.end()) {
      // Draws again when a second ray comes up; the list holds other types too, so the loop ends.
      do {
        type = randomRangeBlockType_[engine::Random::Range(0, static_cast<int>(randomRangeBlockType_.size()))];
      } while (type == BlockType::_7_HorizontalRay && rayPlaced);
      if (type == BlockType::_7_HorizontalRay) rayPlaced = true;
    }
    // Types that reflect get the round number as their life, so later rows take more to clear; the
    // other cells get 0.
    const bool bounces = type != BlockType::_0_Null && BlockData::BlockTypeCanReflect(type);
    auto cell = BlockData::Create(0, column);
    cell->Init(type, bounces ? round : 0, false);
    row.push_back(cell);
  }
  return row;
}
