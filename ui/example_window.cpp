/*
 * Fills in the level text and subscribes to the window's own event once the window has loaded,
 * then gives the subscription up on disposal.
 */
#include "ui/example_window.h"

#include "platform/log.h"

namespace orvia::uiframework {

void ExampleWindow::OnLoadSuccess() {
  WindowBase::OnLoadSuccess();
  if (auto* ctrl = Ctrl<ExampleUICtrl>())
    if (ctrl->txtLv) ctrl->txtLv->text("20");
  exampleToken_ = ExampleFEvent.Subscribe(this, &ExampleWindow::OnExampleEvent);
}

void ExampleWindow::Dispose() {
  // Null when the window is disposed of before it loaded, since OnLoadSuccess takes the token.
  if (exampleToken_) exampleToken_->Release();
  WindowBase::Dispose();
}

void ExampleWindow::OnExampleEvent() { engine::Log::Info("ExampleEvent"); }

void UIFrameworkDemoStart::Start() { GameUIManager::GetInstance()->OpenUI<ExampleWindow>(); }

void RegisterExampleWindow() {
  RegisterUIFrameworkComponents();
  // Makes repeated calls harmless: the type is registered once.
  if (!engine::Templates::IsComponentRegistered("ExampleUICtrl"))
    UICtrlBase::Register<ExampleUICtrl>("ExampleUICtrl");
}

}  // namespace orvia::uiframework
