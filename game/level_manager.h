#pragma once
// The level loader: the current level number, the parsed level, the level
// configuration lines and the random rows of the Infinite mode.
#include <functional>
#include <string>
#include <vector>

#include "game/block_data.h"
#include "game/level_data.h"

// The configuration numbers a load needs (the game configuration record's
// fields of the same names), passed in so the loader stays independent of it.
struct LevelLoadSettings {
  float blockLifeRecent = 0.8f;
  int startExtraBall = 15;
};

class LevelManager {
 public:
  static constexpr int MinLevel = 1;
  static constexpr int MaxLevel = 1240;
  static constexpr int HundredMapNumber = 100;
  static constexpr const char* LevelConfigPath = "map/gamedata_savelv";

  static LevelManager& Instance();
  LevelManager();

  // Out-of-range numbers wrap (0 or less -> 1240, above 1240 -> 1). Every set
  // calls `onLevelChange`.
  int currLevel() const { return _currLevel; }
  void currLevel(int value);

  // Setting 0 also calls `onRedPacketCleared`.
  int LevelRedPacket() const { return levelRedPacket; }
  void LevelRedPacket(int value);

  const LevelData& levelData() const { return _levelData; }
  const std::vector<std::string>& levelConfigList() const { return levelConfigList_; }
  const std::vector<int>& randomRangeBlockType() const { return randomRangeBlockType_; }

  // Texts come from the engine's resources. Each answers false after logging
  // an error naming the level and the problem; the previous level data is
  // then left as it was.
  bool LoadLevelConfig();
  bool LoadMapData(const LevelLoadSettings& settings);
  bool LoadHundredData(const LevelLoadSettings& settings);

  BlockRow CreateOneInfiniteRow(int round) const;

  // "map/mapdata" + number.
  static std::string MapPath(int number);

  // Wiring points: the director raises the level-change event here, the red
  // packet panel hides its icon effect.
  std::function<void()> onLevelChange;
  std::function<void()> onRedPacketCleared;

 private:
  bool LoadBoard(int mapNumber, const LevelLoadSettings& settings, bool addExtraBall, const std::string& label);

  int _currLevel = 1;
  LevelData _levelData;
  int levelRedPacket = 0;
  std::vector<std::string> levelConfigList_;
  bool levelConfigLoaded = false;
  std::vector<int> randomRangeBlockType_{1, 3, 4, 5, 6, 7};
};
