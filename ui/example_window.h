#pragma once
// The framework's sample window: shows a level number and listens to its own
// event while open.
#include <memory>

#include "platform/ui/graphics.h"
#include "ui/fevent.h"
#include "ui/game_ui_manager.h"

namespace orvia::uiframework {

class ExampleOpenParams : public UIOpenWindowParameterBase {};

class ExampleUICtrl : public UICtrlBase {
 public:
  engine::Text* txtLv = nullptr;
  void BindFields() override { Bind("txtLv", txtLv); }
};

class ExampleWindow : public WindowBase {
 public:
  ORVIA_CLASS_NAME(ExampleWindow)
  static inline FEvent<> ExampleFEvent;

  explicit ExampleWindow(std::shared_ptr<ExampleOpenParams> param = nullptr)
      : WindowBase(UIConst::ExampleWindow, std::move(param)) {}
  // A window dropped without closing (the manager torn down, the app
  // exiting) must not leave its handler behind; the token is safe to release
  // even after the static event itself is gone.
  ~ExampleWindow() override {
    if (exampleToken_) exampleToken_->Release();
  }

  void OnLoadSuccess() override;
  void Dispose() override;
  void OnExampleEvent();

 private:
  std::shared_ptr<IRelease> exampleToken_;
};

// Start-up component of the sample: opens the example window.
class UIFrameworkDemoStart : public engine::Component {
 public:
  void Start() override;
};

// Registers ExampleUICtrl (and the framework's own types) for template files.
void RegisterExampleWindow();

}  // namespace orvia::uiframework
