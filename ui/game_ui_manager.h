#pragma once
// The window manager: at most one open window per window class, opened
// synchronously, stacked by priority (the canvas sorting layer) and open
// order (the order within the layer), closed with an optional scale
// animation; plus the template lookup by prefix, the click mask and the
// auto-open queue.
//
//   auto pause = GameUIManager::GetInstance()->OpenUI<PauseWindow>();
//   GameUIManager::GetInstance()->CloseUI<PauseWindow>();
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/camera.h"
#include "platform/templates.h"
#include "ui/fevent.h"
#include "ui/mono_singleton.h"
#include "ui/window_base.h"

namespace orvia::uiframework {

struct UIConst {
  static inline const std::string ExampleWindow = "ExampleWindow";
};

// Template lookup under the registered prefixes ("UI/").
class ResourcesMgr : public MonoSingleton<ResourcesMgr> {
 public:
  ORVIA_CLASS_NAME(ResourcesMgr)
  std::vector<std::string> loadExtraPath;

  // Appends a prefix unless it is already registered.
  void SetLoadExtraPath(const std::string& path);
  // Tries prefix + assetName for each prefix in order; the first template
  // found is passed (as its resource path) to `action`. Nothing found:
  // `action` is not called, nothing is logged. Answers whether one was found.
  bool LoadAsset(const std::string& assetName, const std::function<void(const std::string&)>& action);
};

// The dimming click-catcher put behind a window.
class MaskScreenManager {
 public:
  static MaskScreenManager* GetInstance();
  // The mask template "UIAutoMask", loaded once; null when missing.
  std::shared_ptr<engine::Template> goAutoMask;

  // Sets the cached template's colour to black at `alpha` (every later mask
  // starts from it) and attaches a copy behind the window's content.
  void Show(WindowBase* screen, float alpha);
  void AttachEvent(WindowBase* screen);
};

// A queued window opening: the parameter and the call that opens the window.
class AutoOpenWindow {
 public:
  WindowParam UiOpenWindowParameterBase;
  std::function<void()> openAcion;

  template <class T>
  void Add(WindowParam param = nullptr);
  void OpenWindow() {
    if (openAcion) openAcion();
  }
};

class GameUIManager : public MonoSingleton<GameUIManager> {
 public:
  ORVIA_CLASS_NAME(GameUIManager)
  using WindowPtr = std::shared_ptr<WindowBase>;
  using WindowCallback = Callback<WindowBase*>;
  using PlainCallback = Callback<>;

  // The registry of open windows: one entry per window class, in the order
  // they were opened.
  static inline std::vector<std::pair<std::type_index, WindowPtr>> mTypeScreens;
  // The open windows as they are stacked on screen, bottom to top (sorting
  // layer, then opening order).
  static std::vector<WindowBase*> OpenWindows();

  engine::Ref<engine::GameObject> uiRoot;
  int mUIOpenOrder = 0;
  std::vector<WindowCallback> openActions;
  std::vector<WindowCallback> closeActionList;
  std::vector<PlainCallback> closeActions;
  std::vector<std::shared_ptr<AutoOpenWindow>> autoWindowDic;

  void Init() override;
  void OnDestroy() override;

  template <class T, class P = UIOpenWindowParameterBase>
  std::shared_ptr<T> OpenUI(std::shared_ptr<P> param = nullptr);
  template <class T>
  std::shared_ptr<T> GetUI() const {
    return std::dynamic_pointer_cast<T>(Find(typeid(T)));
  }
  template <class T>
  bool CloseUI() {
    if constexpr (std::is_same_v<T, WindowBase>)
      return false;
    else
      return CloseWindow(typeid(T));
  }
  template <class T>
  int GetLayerThanTNum() const {
    return LayerThan(typeid(T));
  }

  void CloseAllUI();
  void RefreshAllData();
  // Puts a loaded panel under the manager's object, at rest.
  void AddUI(WindowBase* window);
  // Unregisters the window's class (if it is this window) and disposes it.
  void RemoveUI(WindowBase* window);

  void AddOpenAction(const WindowCallback& cb) { AddUnique(openActions, cb); }
  void RemoveOpenAction(const WindowCallback& cb) { RemoveAll(openActions, cb); }
  void InvokeOpenAction(WindowBase* window) { InvokeBackward(openActions, window); }
  void AddCloseAction(const WindowCallback& cb) { AddUnique(closeActionList, cb); }
  void RemoveCloseAction(const WindowCallback& cb) { RemoveAll(closeActionList, cb); }
  void InvokeCloseAction(WindowBase* window) { InvokeBackward(closeActionList, window); }
  void AddCloseAction(const PlainCallback& cb) { AddUnique(closeActions, cb); }
  void RemoveCloseAction(const PlainCallback& cb) { RemoveAll(closeActions, cb); }
  void InvokeCloseAction() { InvokeBackward(closeActions); }

  void AddAutoOpenWindow(const std::vector<std::shared_ptr<AutoOpenWindow>>& windows, bool isAutoExecute);
  void ExecuteAutoOpenWindow();

  engine::Camera* UiCamera() const;
  void SetUICamera(engine::Camera* camera);
  engine::Camera* GetUICamera() const { return UiCamera(); }
  void RefreshCamera();
  engine::GameObject* GetUIRootTransform() const { return gameObject(); }
  engine::GameObject* poolRoot() const { return poolRoot_.get(); }

 private:
  WindowPtr Find(std::type_index type) const;
  bool CloseWindow(std::type_index type);
  int LayerThan(std::type_index type) const;
  engine::Canvas* RootCanvas() const;

  template <class Cb>
  static void AddUnique(std::vector<Cb>& list, const Cb& cb) {
    for (auto& c : list)
      if (c == cb) return;
    list.push_back(cb);
  }
  template <class Cb>
  static void RemoveAll(std::vector<Cb>& list, const Cb& cb) {
    std::erase_if(list, [&](const Cb& c) { return c == cb; });
  }
  // From the last entry to the first, over a copy (a callback may change the
  // list), skipping empty entries.
  template <class Cb, class... A>
  static void InvokeBackward(const std::vector<Cb>& list, A... args) {
    auto copy = list;
    for (auto it = copy.rbegin(); it != copy.rend(); ++it)
      if (*it) (*it)(args...);
  }

  engine::Ref<engine::GameObject> poolRoot_;
  int sceneListener_ = 0;
  bool primary_ = false;  // the instance, not a duplicate on its way out
};

template <class T, class P>
std::shared_ptr<T> GameUIManager::OpenUI(std::shared_ptr<P> param) {
  static_assert(std::is_base_of_v<WindowBase, T>, "windows derive from WindowBase");
  static_assert(std::is_base_of_v<UIOpenWindowParameterBase, P>, "parameters derive from UIOpenWindowParameterBase");
  std::shared_ptr<T> window = GetUI<T>();
  ++mUIOpenOrder;
  if (window) {
    if (UICtrlBase* ctrl = window->CtrlBase())
      if (ctrl->ctrlCanvas && !ctrl->ctrlCanvas->enabled()) ctrl->ctrlCanvas->enabled(true);
    return window;
  }
  constexpr bool takesParam = std::is_constructible_v<T, std::shared_ptr<P>>;
  if constexpr (takesParam && std::is_default_constructible_v<T>)
    window = param ? std::make_shared<T>(param) : std::make_shared<T>();
  else if constexpr (takesParam)
    window = std::make_shared<T>(param);
  else
    window = std::make_shared<T>();  // the parameter still reaches mOpenParam through the load
  window->LoadAs(TypeName<T>::Class(), param);
  mTypeScreens.emplace_back(std::type_index(typeid(T)), window);
  window->SetOpenOrder(mUIOpenOrder);
  InvokeOpenAction(window.get());
  return window;
}

template <class T>
void AutoOpenWindow::Add(WindowParam param) {
  UiOpenWindowParameterBase = param;
  openAcion = [param] { GameUIManager::GetInstance()->OpenUI<T>(param); };
}

}  // namespace orvia::uiframework
