#pragma once
// One level's best result, stored as compact JSON under
// "PLAYER_LEVEL_DATA" + level: {"level":12,"starNum":2,"maxScore":3400}.
#include "platform/json_map.h"

struct PlayerLevelData {
  int level = 0;     // 1-based level number
  int starNum = 0;   // 0..3
  int maxScore = 0;  // score of the run that earned starNum

  bool operator==(const PlayerLevelData&) const = default;
};

BV_JSON_RECORD(PlayerLevelData, level, starNum, maxScore)
