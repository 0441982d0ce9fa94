#pragma once
// Sprite paths the level map and the map preview show. Kept in one place so
// the names follow the sprite table (docs/art.md) from one edit.
#include <string>

#include "game/block_type.h"

struct SelectionSprites {
  static inline const std::string haveLockArrowSprite = "UI/Selection/arrow_locked";
  static inline const std::string unLockArrowSprite = "UI/Selection/arrow_unlocked";
  static std::string BallSkin(int index) { return "Sprites/ball_" + std::to_string(index); }
  static std::string Block(int type) { return "Sprites/block_" + std::to_string(type); }
};
