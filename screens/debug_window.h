#pragma once
// A level-skip window for testing builds; nothing in the game opens it.
#include <functional>

#include "platform/ui/widgets.h"
#include "ui/game_ui_manager.h"

class DebugCtrl : public orvia::uiframework::UICtrlBase {
 public:
  engine::Button* lastLevelBtn = nullptr;
  engine::Button* nextLevelBtn = nullptr;
  void BindFields() override {
    Bind("lastLevelBtn", lastLevelBtn);
    Bind("nextLevelBtn", nextLevelBtn);
  }
};

class DebugWindow : public orvia::uiframework::WindowBase {
 public:
  ORVIA_CLASS_NAME(DebugWindow)
  // Restarts the game on the current level; the game director installs it.
  static inline std::function<void()> startGame;

  void OnLoadSuccess() override;
  // The buttons' handlers: the level one lower / higher, then a restart.
  void OnLastLevel();
  void OnNextLevel();

 private:
  void ChangeLevel(int delta);
};

// Registers DebugCtrl for template files; idempotent.
void RegisterDebugWindow();
