#pragma once
// A window: a plain object owning a panel (an object instantiated from the
// window's template) whose root carries the window's controller.
//
// C++ cannot dispatch virtual calls from a base constructor, so a window is
// built in two steps: its constructor stores the template name and the
// parameter, and GameUIManager::OpenUI (or WindowBase::Create) runs StartLoad
// right after, before handing the window out. Either way a window is fully
// loaded when the caller first sees it.
#include <functional>
#include <memory>
#include <string>
#include <typeindex>

#include "platform/scene.h"
#include "platform/tween.h"
#include "ui/singleton_common.h"
#include "ui/ui_ctrl_base.h"

namespace orvia::uiframework {

// Base of window-opening parameters; a window that needs arguments defines a
// subclass and a constructor taking it.
class UIOpenWindowParameterBase {
 public:
  virtual ~UIOpenWindowParameterBase() = default;
};
using WindowParam = std::shared_ptr<UIOpenWindowParameterBase>;

class WindowBase : public std::enable_shared_from_this<WindowBase> {
 public:
  WindowBase() = default;
  explicit WindowBase(WindowParam param) : pendingParam_(std::move(param)) {}
  WindowBase(std::string UIName, WindowParam param)
      : pendingName_(std::move(UIName)), pendingParam_(std::move(param)) {}
  virtual ~WindowBase() = default;
  WindowBase(const WindowBase&) = delete;
  WindowBase& operator=(const WindowBase&) = delete;

  // Builds a window of class T outside the manager (not registered): the
  // constructor, then the load. Uses T's class name when no name was given.
  template <class T, class... Args>
  static std::shared_ptr<T> Create(Args&&... args) {
    auto w = std::make_shared<T>(std::forward<Args>(args)...);
    w->LoadAs(TypeName<T>::Class());
    return w;
  }

  virtual void StartLoad(const std::string& UIName, WindowParam param);
  virtual void RefreshData() {}
  virtual void OnLoadSuccess();
  virtual void OnClose();
  virtual void Dispose();

  // Builds the panel from the template found at `templatePath`.
  void PanelLoadComplete(const std::string& templatePath);
  void UpdateLayoutLevel();
  void SetOpenOrder(int order);
  void AddMaskClickAction(std::function<void()> action) { ClickMaskAcion = std::move(action); }
  void AddCloseAction(std::function<void()> action) { CloseAction = std::move(action); }
  void OnClickMaskArea();
  EWindowAnim GetWindowOpenAnim() const;
  EWindowAnim GetWindowCloseAnim() const;
  UICtrlBase* CtrlBase() const { return mCtrlBase.get(); }
  // The controller as the window's own type (null when absent or of another type).
  template <class C>
  C* Ctrl() const {
    return dynamic_cast<C*>(mCtrlBase.get());
  }

  engine::Ref<engine::GameObject> mPanelRoot;
  engine::Ref<engine::GameObject> mAnimRoot;
  std::string mStrUIName;
  engine::Ref<UICtrlBase> mCtrlBase;
  int mOpenOrder = 0;
  int mSortingLayer = 0;
  WindowParam mOpenParam;
  std::function<void()> ClickMaskAcion;
  std::function<void()> CloseAction;

  // Runs StartLoad with the name and parameter given to the constructor,
  // `className` standing in for a missing name; `param`, when given, wins
  // over the constructor's. Used by the manager.
  void LoadAs(const std::string& className, WindowParam param = nullptr);

 private:
  std::string pendingName_;
  WindowParam pendingParam_;
};

// Removes every "(Clone)" from an object's name.
void StripCloneSuffix(engine::GameObject* go);

}  // namespace orvia::uiframework
