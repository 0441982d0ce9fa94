/*
 * Lets a tester step the current level down or up by one and restart. Both buttons end in
 * ChangeLevel, which stores the new level and then calls the static startGame hook. The handlers
 * hold the window weakly.
 */
#include "screens/debug_window.h"

#include "game/level_manager.h"
#include "screens/sound_manager.h"

void DebugWindow::OnLoadSuccess() {
  WindowBase::OnLoadSuccess();
  auto* ctrl = Ctrl<DebugCtrl>();
  if (!ctrl) return;
  // A closing panel may outlive its window (the close animation).
  std::weak_ptr<WindowBase> weak = weak_from_this();
  auto on = [weak](void (DebugWindow::*handler)()) {
    return [weak, handler] {
      if (auto w = std::dynamic_pointer_cast<DebugWindow>(weak.lock())) (w.get()->*handler)();
    };
  };
  if (ctrl->lastLevelBtn) ctrl->lastLevelBtn->onClick.AddListener(on(&DebugWindow::OnLastLevel));
  if (ctrl->nextLevelBtn) ctrl->nextLevelBtn->onClick.AddListener(on(&DebugWindow::OnNextLevel));
}

void DebugWindow::OnLastLevel() { ChangeLevel(-1); }
void DebugWindow::OnNextLevel() { ChangeLevel(+1); }

void DebugWindow::ChangeLevel(int delta) {
  if (SoundManager* sound = SoundManager::Instance()) sound->PlayButtonClickSound();
  LevelManager& levels = LevelManager::Instance();
  // The level is stored before the hook runs, because the restart uses the current level. With no
  // hook installed the level still changes, but no game starts.
  levels.currLevel(levels.currLevel() + delta);
  if (startGame) startGame();
}

void RegisterDebugWindow() {
  orvia::uiframework::RegisterUIFrameworkComponents();
  if (!engine::Templates::IsComponentRegistered("DebugCtrl"))
    orvia::uiframework::UICtrlBase::Register<DebugCtrl>("DebugCtrl");
}
