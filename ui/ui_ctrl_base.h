#pragma once
// Window controllers: the component on a window panel's root that holds the
// window's sorting layer, animation and mask settings (set in the template)
// and references to the panel's widgets (bound by name).
#include <functional>
#include <string>
#include <vector>

#include "platform/templates.h"
#include "platform/ui/rect_transform.h"
#include "ui/ui_fevent_auto_release.h"

namespace orvia::uiframework {

// A window's sorting layer. Two values are deliberately not what their names
// say (UILayer20 is 15, UILayer30 is 20): templates and callers use the names.
enum class EWindowPriority {
  UILayer0 = 0,
  UILayer10 = 10,
  UILayer20 = 15,
  UILayer30 = 20,
  UILayer40 = 40,
  UILayer50 = 50,
  UILayer60 = 60,
  UILayer70 = 70,
  UILayer80 = 80,
};

enum class EWindowAnim { None = 0, Scale = 1 };

// The name of a priority as templates write it; null for a value that has none.
const char* WindowPriorityName(EWindowPriority p);

class UICtrlBase : public UIFEventAutoRelease {
 public:
  engine::Canvas* ctrlCanvas = nullptr;
  EWindowPriority WindowPriority = EWindowPriority::UILayer0;
  EWindowAnim WindowOpenAnim = EWindowAnim::None;
  float OpenAnimTime = 0.25f;
  EWindowAnim WindowCloseAnim = EWindowAnim::None;
  float CloseAnimTime = 0.25f;
  std::vector<std::function<void()>> updateAction;
  bool m_UseMask = false;
  float m_MaskAlpha = 0.75f;

  void AddUpdateAction(std::function<void()> action) { updateAction.push_back(std::move(action)); }

  // A controller may look its widgets up here (after the canvas is known).
  virtual void BindControls() {}

  void Awake() override;
  void Update() override;

  // Reads the base settings of a controller entry; registrations of
  // subclasses call it before reading their own keys.
  static void ReadProperties(UICtrlBase& c, engine::PropertyReader& r);
  // Registers a controller type for template files under `type`, with the
  // base settings and then `extra` for the subclass's own keys.
  template <class T>
  static void Register(const std::string& type, std::function<void(T&, engine::PropertyReader&)> extra = {}) {
    engine::Templates::RegisterComponent<T>(type, [extra](T& c, engine::PropertyReader& r) {
      ReadProperties(c, r);
      if (extra) extra(c, r);
    });
  }
};

// Registers UICtrlBase itself ("UICtrlBase") and the UI root ("UIRoot");
// idempotent.
void RegisterUIFrameworkComponents();

// The lighter pair for sub-panels inside a window.
class UISubCtrlBase : public UIFEventAutoRelease {
 public:
  virtual void Init() {}
  virtual void Dispose() {}
};

class SubWindowBase {
 public:
  explicit SubWindowBase(UISubCtrlBase* ctrlBase) : mCtrlBase(ctrlBase) {
    if (ctrlBase) ctrlBase->Init();
  }
  virtual ~SubWindowBase() = default;
  UISubCtrlBase* CtrlBase() const { return mCtrlBase.get(); }
  virtual void Dispose() {}

 protected:
  engine::Ref<UISubCtrlBase> mCtrlBase;
};

// Component of the UI root template: a drawing surface without a camera
// takes the scene's main camera.
class UIRoot : public engine::Component {
 public:
  void Awake() override;
};

}  // namespace orvia::uiframework
