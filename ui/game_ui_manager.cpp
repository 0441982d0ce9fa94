/*
 * Finds window templates by path prefix, puts clickable masks into window panels, and keeps the
 * list of open windows, keyed by type. CloseWindow starts a close through the window's OnClose,
 * while RemoveUI takes a window off the list and disposes of it. Closing a window also opens the
 * next entry of the auto-open queue. The camera methods work through the canvas on uiRoot and do
 * nothing, or return null, while there is none.
 */
#include "ui/game_ui_manager.h"

#include <algorithm>

#include "platform/ui/widgets.h"

namespace orvia::uiframework {

namespace {
// The framework's own templates ("UIRoot", "UIAutoMask"): at their bare path,
// else under the registered prefixes like the windows.
std::string FindFrameworkTemplate(const std::string& name) {
  // Returns an empty string when neither place has the template; callers test for that before
  // loading.
  if (engine::Templates::Contains(name)) return name;
  std::string found;
  ResourcesMgr::GetInstance()->LoadAsset(name, [&found](const std::string& path) { found = path; });
  return found;
}
}  // namespace

// ---------------------------------------------------------------- ResourcesMgr

void ResourcesMgr::SetLoadExtraPath(const std::string& path) {
  // A path given twice keeps its first position, which matters because LoadAsset takes the first
  // prefix that matches.
  if (std::find(loadExtraPath.begin(), loadExtraPath.end(), path) == loadExtraPath.end())
    loadExtraPath.push_back(path);
}

bool ResourcesMgr::LoadAsset(const std::string& assetName, const std::function<void(const std::string&)>& action) {
  for (const std::string& prefix : loadExtraPath) {
    // Joined as it stands, so a prefix must bring its own separator: "ui/" and "UIRoot" give
    // "ui/UIRoot".
    std::string path = prefix + assetName;
    if (!engine::Templates::Contains(path)) continue;
    if (action) action(path);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- MaskScreenManager

MaskScreenManager* MaskScreenManager::GetInstance() {
  static MaskScreenManager instance;
  return &instance;
}

void MaskScreenManager::Show(WindowBase* screen, float alpha) {
  if (!goAutoMask) {
    std::string path = FindFrameworkTemplate("UIAutoMask");
    if (!path.empty()) goAutoMask = engine::Templates::Load(path);
  }
  if (!goAutoMask) return;
  // The colour is set on the shared template, which keeps it, so each Show sets it again before
  // AttachEvent makes the copy.
  goAutoMask->SetProperty("", "Image", "color", nlohmann::json::array({0.0, 0.0, 0.0, alpha}));
  AttachEvent(screen);
}

void MaskScreenManager::AttachEvent(WindowBase* screen) {
  if (!screen || !screen->CtrlBase() || !screen->mPanelRoot || !goAutoMask) return;
  engine::GameObject* mask = goAutoMask->Instantiate(screen->mPanelRoot.get());
  if (!mask) return;
  mask->SetSiblingIndex(0);
  mask->name("UIAutoMask_Created by Mask ScreenManager");
  if (auto* button = mask->GetComponent<engine::Button>()) {
    // Weak, because the button sits in the window's own panel: a shared_ptr in its listener could
    // keep the window alive through itself.
    std::weak_ptr<WindowBase> weak = screen->weak_from_this();
    // A window not owned by a shared_ptr (built by hand) is reached directly:
    // the mask is part of its panel, which such a window destroys itself.
    WindowBase* unowned = weak.expired() ? screen : nullptr;
    button->onClick.AddListener([weak, unowned] {
      if (unowned) unowned->OnClickMaskArea();
      else if (auto w = weak.lock()) w->OnClickMaskArea();
    });
  }
}

// ---------------------------------------------------------------- GameUIManager

void GameUIManager::Init() {
  primary_ = instance.get() == this;
  // Comes before UIRoot is instantiated, so that the framework's component types are known by
  // then.
  RegisterUIFrameworkComponents();
  std::string rootPath = FindFrameworkTemplate("UIRoot");
  if (!rootPath.empty()) {
    uiRoot = engine::Templates::Instantiate(rootPath, gameObject());
    StripCloneSuffix(uiRoot.get());
  }
  engine::GameObject* pool = engine::GameObject::Create("UIPoolRoot", gameObject());
  pool->AddComponent<engine::Canvas>()->enabled(false);
  poolRoot_ = pool;
  engine::Ref<GameUIManager> self(this);
  sceneListener_ = engine::Scene::AddLoadedListener([self] {
    if (self) self->RefreshCamera();
  });
}

void GameUIManager::OnDestroy() {
  engine::Scene::RemoveLoadedListener(sceneListener_);
  // The panels die with the manager's object; their windows go with them.
  if (primary_) mTypeScreens.clear();
}

GameUIManager::WindowPtr GameUIManager::Find(std::type_index type) const {
  for (auto& [t, w] : mTypeScreens)
    if (t == type) return w;
  return nullptr;
}

bool GameUIManager::CloseWindow(std::type_index type) {
  WindowPtr window = Find(type);  // keeps the window alive through its own close
  if (!window) return false;
  window->OnClose();
  // The next queued window opens before the close actions run, so those may already find it on
  // screen.
  ExecuteAutoOpenWindow();
  InvokeCloseAction();
  InvokeCloseAction(window.get());
  return true;
}

// Counts the windows on a strictly higher layer. With layers 1, 3, 3 and 5, a window on 3 gets 1;
// its equal is not counted. A type that is not open also gives 0.
int GameUIManager::LayerThan(std::type_index type) const {
  WindowPtr self = Find(type);
  if (!self) return 0;
  int n = 0;
  for (auto& [t, w] : mTypeScreens)
    if (w != self && w->mSortingLayer > self->mSortingLayer) ++n;
  return n;
}

void GameUIManager::CloseAllUI() {
  // Keys are copied first because OnClose may change the list, and each is looked up again because
  // an earlier close may have removed it. Unlike CloseWindow, this neither advances the auto-open
  // queue nor runs the close actions.
  std::vector<std::type_index> keys;
  for (auto& [t, w] : mTypeScreens) keys.push_back(t);
  for (auto& key : keys) {
    if (key == std::type_index(typeid(WindowBase))) continue;
    if (WindowPtr w = Find(key)) w->OnClose();
  }
}

void GameUIManager::RefreshAllData() {
  // The copy shares ownership, so a window that closes during the loop stays valid and is still
  // refreshed.
  auto copy = mTypeScreens;
  for (auto& [t, w] : copy) w->RefreshData();
}

void GameUIManager::AddUI(WindowBase* window) {
  engine::GameObject* panel = window ? window->mPanelRoot.get() : nullptr;
  if (!panel) return;
  panel->SetParent(gameObject(), false);
  engine::Transform& t = panel->transform();
  t.localPosition({0, 0, 0});
  t.localScale({1, 1, 1});
  t.localRotation(0);
  StripCloneSuffix(panel);
}

void GameUIManager::RemoveUI(WindowBase* window) {
  if (!window) return;
  // Holds the window past the erase, so that Dispose runs on a live object that lookups no longer
  // find. The pointer is compared as well as the type, so another window of the same type stays
  // listed. A window that is not listed is still disposed of.
  WindowPtr keep;
  std::type_index type(typeid(*window));
  for (auto it = mTypeScreens.begin(); it != mTypeScreens.end(); ++it)
    if (it->first == type && it->second.get() == window) {
      keep = it->second;
      mTypeScreens.erase(it);
      break;
    }
  window->Dispose();
}

void GameUIManager::AddAutoOpenWindow(const std::vector<std::shared_ptr<AutoOpenWindow>>& windows,
                                      bool isAutoExecute) {
  for (auto& w : windows)
    if (w && std::find(autoWindowDic.begin(), autoWindowDic.end(), w) == autoWindowDic.end())
      autoWindowDic.push_back(w);
  if (isAutoExecute) ExecuteAutoOpenWindow();
}

// Opens one entry per call. CloseWindow calls it after each close, so queued windows appear one
// after another.
void GameUIManager::ExecuteAutoOpenWindow() {
  if (autoWindowDic.empty()) return;
  // Taken off the queue first, so a window that queues more while opening
  // cannot have this entry run twice.
  std::shared_ptr<AutoOpenWindow> first = autoWindowDic.front();
  autoWindowDic.erase(autoWindowDic.begin());
  first->OpenWindow();
}

engine::Canvas* GameUIManager::RootCanvas() const {
  return uiRoot ? uiRoot->GetComponent<engine::Canvas>() : nullptr;
}

engine::Camera* GameUIManager::UiCamera() const {
  engine::Canvas* c = RootCanvas();
  return c ? c->worldCamera.get() : nullptr;
}

void GameUIManager::SetUICamera(engine::Camera* camera) {
  if (engine::Canvas* c = RootCanvas()) c->worldCamera = camera;
}

// Fills in a missing camera only, so one given through SetUICamera survives a scene load.
void GameUIManager::RefreshCamera() {
  engine::Canvas* c = RootCanvas();
  if (c && !c->worldCamera) c->worldCamera = engine::Camera::main();
}

std::vector<WindowBase*> GameUIManager::OpenWindows() {
  std::vector<WindowBase*> open;
  for (auto& [type, window] : mTypeScreens)
    if (window) open.push_back(window.get());
  // Lowest layer first, and within a layer the earliest opened: (2,1), (1,5), (1,3) become (1,3),
  // (1,5), (2,1).
  std::stable_sort(open.begin(), open.end(), [](const WindowBase* a, const WindowBase* b) {
    return std::pair(a->mSortingLayer, a->mOpenOrder) < std::pair(b->mSortingLayer, b->mOpenOrder);
  });
  return open;
}

}  // namespace orvia::uiframework
