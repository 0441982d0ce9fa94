#pragma once
// The director's few flags that balls, aiming and input read: which mode is
// played, whether shooting is allowed and whether the volley is frozen. The
// director (BrickManager) owns this record once it exists; until then tests
// and the headless runner set it directly.
#include "game/game_types.h"

struct TurnState {
  GameMode gameMode = GameMode::Normal;
  bool isGameStart = false;
  // Written only through BallManager::PauseAllBall.
  bool isPause = false;

  static TurnState& Instance() {
    static TurnState state;
    return state;
  }
  void Reset() { *this = TurnState{}; }
};
