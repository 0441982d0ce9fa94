/*
 * Reads window controllers' settings from templates and prepares their canvas, widgets and
 * per-frame actions. RegisterUIFrameworkComponents ties type names to classes, and a registered
 * controller's entry then goes through ReadProperties. Awake makes sure a canvas exists before
 * BindControls runs.
 */
#include "ui/ui_ctrl_base.h"

#include "platform/camera.h"

namespace orvia::uiframework {

namespace {
// Paired by index with kPriorityNames, so change both together: index 2 links the name "UILayer20"
// to the value 15.
constexpr EWindowPriority kPriorities[] = {
    EWindowPriority::UILayer0,  EWindowPriority::UILayer10, EWindowPriority::UILayer20,
    EWindowPriority::UILayer30, EWindowPriority::UILayer40, EWindowPriority::UILayer50,
    EWindowPriority::UILayer60, EWindowPriority::UILayer70, EWindowPriority::UILayer80,
};
constexpr const char* kPriorityNames[] = {"UILayer0",  "UILayer10", "UILayer20", "UILayer30", "UILayer40",
                                          "UILayer50", "UILayer60", "UILayer70", "UILayer80"};
}  // namespace

const char* WindowPriorityName(EWindowPriority p) {
  for (size_t i = 0; i < std::size(kPriorities); ++i)
    if (kPriorities[i] == p) return kPriorityNames[i];
  return nullptr;
}

// A subclass that overrides Awake must call this one, or ctrlCanvas stays null and BindControls is
// not run.
void UICtrlBase::Awake() {
  ctrlCanvas = GetComponent<engine::Canvas>();
  if (!ctrlCanvas) ctrlCanvas = gameObject()->AddComponent<engine::Canvas>();
  BindControls();
}

void UICtrlBase::Update() {
  // A copy: an action may add another.
  auto actions = updateAction;
  // An action added during this pass first runs at the next Update.
  for (auto& a : actions)
    if (a) a();
}

void UICtrlBase::ReadProperties(UICtrlBase& c, engine::PropertyReader& r) {
  // Priorities are written by name: their values are not consecutive.
  if (r.Has("WindowPriority")) {
    std::string name;
    r.Get("WindowPriority", name);
    if (r.ok()) {
      bool found = false;
      for (size_t i = 0; i < std::size(kPriorities); ++i)
        if (name == kPriorityNames[i]) {
          c.WindowPriority = kPriorities[i];
          found = true;
        }
      // An unmatched name leaves the priority as it was, UILayer0 by default.
      if (!found) r.Fail("WindowPriority", "unknown priority '" + name + "'");
    }
  }
  r.GetEnum("WindowOpenAnim", c.WindowOpenAnim, {"None", "Scale"});
  r.Get("OpenAnimTime", c.OpenAnimTime);
  r.GetEnum("WindowCloseAnim", c.WindowCloseAnim, {"None", "Scale"});
  r.Get("CloseAnimTime", c.CloseAnimTime);
  r.Get("m_UseMask", c.m_UseMask);
  r.Get("m_MaskAlpha", c.m_MaskAlpha);
}

void RegisterUIFrameworkComponents() {
  if (!engine::Templates::IsComponentRegistered("UICtrlBase")) UICtrlBase::Register<UICtrlBase>("UICtrlBase");
  if (!engine::Templates::IsComponentRegistered("UIRoot")) engine::Templates::RegisterComponent<UIRoot>("UIRoot");
}

void UIRoot::Awake() {
  auto* canvas = GetComponent<engine::Canvas>();
  // A camera already set on the canvas is kept.
  if (canvas && !canvas->worldCamera) canvas->worldCamera = engine::Camera::main();
}

}  // namespace orvia::uiframework
