#include "screens/back_key.h"

#include <algorithm>

#include "reward/red_envelope_manager.h"
#include "platform/templates.h"
#include "platform/ui/event_system.h"
#include "platform/ui/widgets.h"
#include "screens/main_game_window.h"
#include "ui/game_ui_manager.h"

namespace back_key {

namespace {

using orvia::uiframework::GameUIManager;

// The button bound to `field` in the window's controller, when it can take a tap.
bool ClickBound(orvia::uiframework::WindowBase& window, const char* field) {
  orvia::uiframework::UICtrlBase* ctrl = window.CtrlBase();
  if (!ctrl || !ctrl->HasBinding(field)) return false;
  engine::GameObject* o = ctrl->BoundObject(field);
  auto* button = o ? o->GetComponent<engine::Button>() : nullptr;
  return button && button->isActiveAndEnabled() && button->IsInteractable() && button->Click();
}

// The red-packet panel lies above every window: its topmost part closes
// through its own close button. While a part shows without one (the offer's
// close button waits two seconds), the key does nothing beneath it.
bool PressOnRewardPanel() {
  RedEnvelopeManager* core = RedEnvelopeManager::Instance();
  if (!core || !core->ctrl()) return false;
  const std::vector<std::string> shown = core->OpenPanels();
  if (shown.empty()) return core->isShowingRedEnvelope();
  RedEnvelopeCtrl& c = *core->ctrl();
  const std::pair<const char*, engine::Button*> closers[] = {
      {"cashRecord", c.cashRecordCloseBtn}, {"SubInfo", c.subInfoCloseBtn},   {"fillInfo", c.fillInfoCloseBtn},
      {"cashTips", c.cashTipsCloseBtn},     {"haveOpen", c.haveOpenCloseBtn}, {"waitOpen", c.waitOpenClose}};
  for (auto& [panel, button] : closers) {
    if (std::find(shown.begin(), shown.end(), panel) == shown.end()) continue;
    if (button && button->isActiveAndEnabled() && button->IsInteractable()) button->Click();
    return true;
  }
  return true;
}

}  // namespace

bool Press() {
  if (PressOnRewardPanel()) return true;
  const auto open = GameUIManager::OpenWindows();
  if (open.empty()) return false;
  orvia::uiframework::WindowBase& top = *open.back();
  if (ClickBound(top, "closeBtn")) return true;
  if (top.mStrUIName == orvia::TypeName<MainGameWindow>::Class()) return ClickBound(top, "pauseBtn");
  return false;
}

void Install() {
  engine::EventSystem::Current().SetUnhandledKeyHandler([](engine::Key key, engine::KeyMods) {
    if (key == engine::Key::Escape) Press();
  });
}

void Uninstall() { engine::EventSystem::Current().SetUnhandledKeyHandler({}); }

}  // namespace back_key
