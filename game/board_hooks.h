#pragma once
// What the board and its blocks need from the rest of the game: the
// director's flags, the balls, the score, the effects, the sound, the end
// windows and the reward core. Each owner fills in its entries when it
// starts; an entry left empty does what is written beside it, so the board
// runs (and is tested) on its own.
#include <functional>
#include <string>
#include <utility>

#include "game/game_types.h"
#include "platform/math.h"

class Ball;   // a flying ball; the board only passes it along and compares it
class Block;  // a block view

struct BoardHooks {
  // Director. Empty: Normal mode, not paused, nothing to clear.
  std::function<GameMode()> gameMode;
  std::function<void(bool)> setGameStart;
  std::function<bool()> isPause;

  // Aiming: hide the predicted path.
  std::function<void()> hideAimLine;

  // Ball manager. Empty: no balls (count 0), nothing happens.
  std::function<void()> stopAllBall;
  std::function<int()> ballAllCount;
  std::function<void(Block*, Ball*)> addFlyBall;
  std::function<void()> resetRedPacketShootCount;  // redPacketShootCount = 0
  std::function<void()> backLaunchPoint;           // launch point before its last change
  std::function<void(int)> createBall;

  // Score manager.
  std::function<void(engine::Vec2)> addScore;
  std::function<void(Block*)> addDiamond;
  std::function<void(Block*)> addRedPacket;
  std::function<void()> backToRoundStartScore;
  std::function<void(bool)> levelOver;
  std::function<void(bool)> setPlayerNewBreakLevel;

  // Player data: the highest unlocked level. Empty: reads 1, writes nothing.
  std::function<int()> playerMaxLevel;
  std::function<void(int)> setPlayerMaxLevel;

  // Windows, by class name ("GameWinWindow", "LoseChanceWindow", "GameLoseWindow").
  std::function<void(const std::string&)> openWindow;

  // Effects. The missile and bolt entries call `onArrive` when the effect
  // reaches its target; while they are empty the hit lands at once.
  std::function<void(engine::Vec2)> playBlockDestroyEffect;
  std::function<void(Block*)> showPropAppearEffect;
  std::function<void(int kind, engine::Vec2)> showRayEffect;
  std::function<void(int kind, engine::Vec2)> showDestroyOneLineRayEffect;
  std::function<void(engine::Vec2 start, engine::Vec2 end, std::function<void()> onArrive)> showMissileEffect;
  std::function<void(engine::Vec2 start, engine::Vec2 end, std::function<void()> onArrive)> showFlashEffect;

  // Sound by name.
  std::function<void(const std::string&)> playSound;

  // Reward core: set while the red packet manager exists.
  std::function<void()> checkRedPacket;

  // Convenience callers with the documented defaults.
  GameMode GetGameMode() const { return gameMode ? gameMode() : GameMode::Normal; }
  bool IsPause() const { return isPause && isPause(); }
  int BallAllCount() const { return ballAllCount ? ballAllCount() : 0; }
  int PlayerMaxLevel() const { return playerMaxLevel ? playerMaxLevel() : 1; }
  void PlaySound(const std::string& name) const {
    if (playSound) playSound(name);
  }
  template <class F, class... Args>
  static void Call(const F& f, Args&&... args) {
    if (f) f(std::forward<Args>(args)...);
  }
};
