/*
 * Loads a window's panel, orders its canvas among the others, and takes it down again. StartLoad
 * records the parameter and name, then asks for the template path; PanelLoadComplete instantiates
 * the panel, caches its controller, runs the load hooks and registers with the manager. Closing
 * has two parts: OnClose notifies and unregisters, while Dispose releases the handlers and
 * destroys the panel. Without a controller, the canvas, mask and animation steps are skipped.
 */
#include "ui/window_base.h"

#include "platform/ui/event_system.h"
#include "ui/game_ui_manager.h"

namespace orvia::uiframework {

void StripCloneSuffix(engine::GameObject* go) {
  if (!go) return;
  std::string n = go->name();
  const std::string clone = "(Clone)";
  // Each search restarts at the beginning, so a match formed by joining the pieces goes too:
  // "A(Cl(Clone)one)" becomes "A(Clone)", then "A".
  for (size_t at; (at = n.find(clone)) != std::string::npos;) n.erase(at, clone.size());
  go->name(n);
}

void WindowBase::LoadAs(const std::string& className, WindowParam param) {
  StartLoad(pendingName_.empty() ? className : pendingName_, param ? std::move(param) : pendingParam_);
}

void WindowBase::StartLoad(const std::string& UIName, WindowParam param) {
  // Set before the load is requested, because OnLoadSuccess and RefreshData overrides run from its
  // callback and may read it.
  mOpenParam = std::move(param);
  mStrUIName = UIName;
  ResourcesMgr::GetInstance()->LoadAsset(UIName, [this](const std::string& path) { PanelLoadComplete(path); });
}

void WindowBase::PanelLoadComplete(const std::string& templatePath) {
  GameUIManager* manager = GameUIManager::GetInstance();
  engine::GameObject* panel = engine::Templates::Instantiate(templatePath, manager->gameObject());
  if (!panel) return;  // a broken file has logged its error; the window stays without a panel
  mPanelRoot = panel;
  mAnimRoot = panel->childCount() > 0 ? panel->GetChild(0) : nullptr;
  mCtrlBase = panel->GetComponent<UICtrlBase>();
  UpdateLayoutLevel();
  // Scale is only reported when a controller exists, so mCtrlBase can be dereferenced in this
  // branch.
  if (GetWindowOpenAnim() == EWindowAnim::Scale && mAnimRoot) {
    engine::Transform& t = mAnimRoot->transform();
    t.localScale({0, 0, 0});
    engine::DOScale(t, 1.0f, mCtrlBase->OpenAnimTime).SetEase(engine::Ease::OutBack);
  }
  OnLoadSuccess();
  RefreshData();
  manager->AddUI(this);
}

void WindowBase::UpdateLayoutLevel() {
  UICtrlBase* ctrl = mCtrlBase.get();
  if (!ctrl || !ctrl->ctrlCanvas) return;
  engine::Canvas* canvas = ctrl->ctrlCanvas;
  if (engine::Camera* cam = GameUIManager::GetInstance()->UiCamera()) canvas->worldCamera = cam;
  canvas->pixelPerfect = true;
  canvas->overrideSorting = true;
  canvas->sortingLayer = static_cast<int>(ctrl->WindowPriority);
  mSortingLayer = canvas->sortingLayer;
  // Applies an order that SetOpenOrder stored before the canvas existed.
  canvas->sortingOrder = mOpenOrder;
}

void WindowBase::SetOpenOrder(int order) {
  mOpenOrder = order;
  if (UICtrlBase* ctrl = mCtrlBase.get())
    if (ctrl->ctrlCanvas) ctrl->ctrlCanvas->sortingOrder = order;
}

// An override that does not call this one gets no mask, even with m_UseMask set.
void WindowBase::OnLoadSuccess() {
  UICtrlBase* ctrl = mCtrlBase.get();
  if (ctrl && ctrl->m_UseMask) MaskScreenManager::GetInstance()->Show(this, ctrl->m_MaskAlpha);
}

void WindowBase::OnClickMaskArea() {
  if (ClickMaskAcion) ClickMaskAcion();
}

EWindowAnim WindowBase::GetWindowOpenAnim() const {
  return mCtrlBase ? mCtrlBase->WindowOpenAnim : EWindowAnim::None;
}

EWindowAnim WindowBase::GetWindowCloseAnim() const {
  return mCtrlBase ? mCtrlBase->WindowCloseAnim : EWindowAnim::None;
}

void WindowBase::OnClose() {
  if (CloseAction) {
    // Moved out and cleared before the call, so an action that closes the window again finds
    // nothing to run and cannot recurse.
    auto action = std::move(CloseAction);
    CloseAction = nullptr;
    action();
  }
  if (UICtrlBase* ctrl = mCtrlBase.get())
    if (auto* raycaster = ctrl->GetComponent<engine::GraphicRaycaster>()) raycaster->enabled(false);
  GameUIManager::GetInstance()->RemoveUI(this);
}

void WindowBase::Dispose() {
  // The window object may go before its panel (destruction is deferred to the
  // frame's end, and a closing panel shrinks first); handlers parked on the
  // controller point at the window, so they go now.
  if (UICtrlBase* ctrl = mCtrlBase.get()) ctrl->RemoveAllListener();
  engine::GameObject* panel = mPanelRoot.get();
  if (!panel) return;
  if (GetWindowCloseAnim() == EWindowAnim::Scale && mAnimRoot) {
    engine::Transform& t = mAnimRoot->transform();
    t.localScale({1, 1, 1});
    // The callback holds its own reference to the panel instead of using the window, which may be
    // gone when the tween ends. The reference is tested there in case the panel was destroyed
    // meanwhile.
    engine::Ref<engine::GameObject> doomed(panel);
    engine::DOScale(t, 0.0f, mCtrlBase->CloseAnimTime).SetEase(engine::Ease::InBack).OnComplete([doomed] {
      if (doomed) engine::Destroy(doomed.get());
    });
    // The tween's completion destroys the panel; falling through would destroy it before it has
    // shrunk.
    return;
  }
  engine::Destroy(panel);
}

}  // namespace orvia::uiframework
