#pragma once
// The game's scene as the app starts it: camera, window manager, the game
// managers (director, board, walls, balls, input, score, effects), sound and
// tips, with every hook between the tiers filled. The director is created
// last, so its first enable makes the start-up choice (level 1 on a first
// run, else the level selection).
#include <functional>
#include <string>

#include "ui/game_ui_manager.h"

class BallManager;
class BlockManager;
class BrickManager;
class GameInputManager;
class ScoreManager;

namespace game_scene {

// Window classes by name, for the hooks that open windows by class name
// (director, board). Registering a name twice replaces its entry.
void RegisterWindow(const std::string& name, std::function<void()> open, std::function<void()> close);
template <class T>
void RegisterWindow() {
  using orvia::uiframework::GameUIManager;
  RegisterWindow(
      orvia::TypeName<T>::Class(), [] { GameUIManager::GetInstance()->OpenUI<T>(); },
      [] { GameUIManager::GetInstance()->CloseUI<T>(); });
}
// False (and a warning) for a name nobody registered.
bool OpenWindow(const std::string& name);
bool CloseWindow(const std::string& name);
bool IsWindowRegistered(const std::string& name);

// The colour the game's first frames show (the HUD's mask as level 1 loads):
// the windowed app's loading picture, so the start leads into the game
// without a flash of another colour.
inline constexpr int kOpeningColor = 0x0B1030;

struct Options {
  // Keep the director's start-up choice until BrickManager::RunStartUpChoice().
  bool holdStartUpChoice = false;
  // Start the configuration loader when the director wakes (shipped copy
  // first, then the configuration server). Off: the record installed before
  // the scene stands, and no configuration hook fires.
  bool startConfigLoader = true;
  // The configuration document's address format; "" takes the app
  // configuration's for the device language.
  std::string configUrl;
};

struct Scene {
  BrickManager* director = nullptr;
  BlockManager* board = nullptr;
  BallManager* balls = nullptr;
  ScoreManager* score = nullptr;
  GameInputManager* input = nullptr;
};

// Builds the scene into the current engine (after its backend is ready).
Scene Build(const Options& options = {});

// Empties every static hook Build filled (the engine's objects are the
// engine's to reset).
void ClearHooks();

}  // namespace game_scene
