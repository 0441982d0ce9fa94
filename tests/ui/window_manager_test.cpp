// The window manager: one window per class, stacking by priority and open
// order, close callbacks, animations, the mask, the auto-open queue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"
#include "platform/application.h"
#include "platform/camera.h"
#include "platform/templates.h"
#include "platform/tween.h"
#include "platform/ui/graphics.h"
#include "platform/ui/widgets.h"
#include "ui/example_window.h"
#include "ui/game_ui_manager.h"

namespace {

using namespace orvia::uiframework;

// The tests fill this with designated initializers, which must follow declaration order, so
// reordering the fields breaks those calls.
struct Settings {
  EWindowPriority priority = EWindowPriority::UILayer0;
  EWindowAnim open = EWindowAnim::None, close = EWindowAnim::None;
  float openTime = 0.25f, closeTime = 0.25f;
  bool mask = false;
  float maskAlpha = 0.75f;
};

// A panel built in code: canvas, raycaster, controller and one child to animate.
void RegisterPanel(const std::string& name, Settings s) {
  // The settings are captured by value because the builder runs later, when a window loads the
  // template, after this function has returned.
  engine::Templates::Register("UI/" + name, [s](engine::GameObject& root) {
    engine::EnsureRect(&root);
    root.AddComponent<engine::Canvas>();
    root.AddComponent<engine::GraphicRaycaster>();
    auto* ctrl = root.AddComponent<UICtrlBase>();
    ctrl->WindowPriority = s.priority;
    ctrl->WindowOpenAnim = s.open;
    ctrl->WindowCloseAnim = s.close;
    ctrl->OpenAnimTime = s.openTime;
    ctrl->CloseAnimTime = s.closeTime;
    ctrl->m_UseMask = s.mask;
    ctrl->m_MaskAlpha = s.maskAlpha;
    // The first child of a panel is what the window animates, so without a mask this object
    // becomes mAnimRoot.
    engine::CreateUIObject("Content", &root);
  });
}

// The class name doubles as the template name: MainWindow loads the panel registered as
// UI/MainWindow.
#define TEST_WINDOW(Name)            \
  class Name : public WindowBase {   \
   public:                           \
    ORVIA_CLASS_NAME(Name)           \
  };
// SetUp registers a panel for each of these except MissingWindow, whose test relies on the
// template not being there.
TEST_WINDOW(MainWindow)
TEST_WINDOW(PauseWindow)
TEST_WINDOW(ShopWindow)
TEST_WINDOW(PopWindow)
TEST_WINDOW(MaskWindow)
TEST_WINDOW(OtherMaskWindow)
TEST_WINDOW(MissingWindow)

// Records the load steps and the parameter it was opened with.
class ParamWindow : public WindowBase {
 public:
  ORVIA_CLASS_NAME(ParamWindow)
  struct Param : UIOpenWindowParameterBase {
    int value = 0;
  };
  ParamWindow() = default;
  // Chosen when OpenUI is given a parameter; the flag lets the test tell the two constructors
  // apart.
  explicit ParamWindow(std::shared_ptr<Param> p) : WindowBase(std::move(p)), viaParamCtor(true) {}
  void OnLoadSuccess() override {
    WindowBase::OnLoadSuccess();
    steps.push_back("load");
    // Asks the manager for this very window in the middle of loading. The answer must be null,
    // because registration comes after the load.
    registeredDuringLoad = GameUIManager::GetInstance()->GetUI<ParamWindow>() != nullptr;
  }
  void RefreshData() override { steps.push_back("refresh"); }
  bool viaParamCtor = false;
  // Starts as true, so a false value in the test proves that OnLoadSuccess really ran and looked.
  bool registeredDuringLoad = true;
  std::vector<std::string> steps;
};

class WindowManagerTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    engine::Templates::ClearCache();
    // Window names are looked up under this prefix, so it has to be in place before a window is
    // opened.
    ResourcesMgr::GetInstance()->SetLoadExtraPath("UI/");
    // PauseWindow and ShopWindow share a priority, so only the open order separates them.
    // PopWindow is the one animated panel here, and the two mask windows differ in both layer and
    // alpha.
    RegisterPanel("MainWindow", {.priority = EWindowPriority::UILayer10});
    RegisterPanel("PauseWindow", {.priority = EWindowPriority::UILayer40});
    RegisterPanel("ShopWindow", {.priority = EWindowPriority::UILayer40});
    RegisterPanel("PopWindow", {.priority = EWindowPriority::UILayer40,
                                .open = EWindowAnim::Scale,
                                .close = EWindowAnim::Scale,
                                .openTime = 0.5f,
                                .closeTime = 0.5f});
    RegisterPanel("MaskWindow", {.priority = EWindowPriority::UILayer50, .mask = true, .maskAlpha = 0.4f});
    RegisterPanel("OtherMaskWindow", {.priority = EWindowPriority::UILayer60, .mask = true, .maskAlpha = 0.9f});
    RegisterPanel("ParamWindow", {});
    ui = GameUIManager::GetInstance();
  }
  void TearDown() override {
    // The screen size is global and one test changes it, so the default is restored for the tests
    // that follow.
    engine::Screen::SetSize(engine::Screen::kDefaultWidth, engine::Screen::kDefaultHeight);
    // The cached mask template keeps the alpha of the last window that used it; dropping it stops
    // that value from reaching the next test.
    MaskScreenManager::GetInstance()->goAutoMask.reset();
    // Keep this list in step with SetUp: a panel registered there needs its name here as well.
    for (auto n : {"MainWindow", "PauseWindow", "ShopWindow", "PopWindow", "MaskWindow", "OtherMaskWindow",
                   "ParamWindow"})
      engine::Templates::Unregister(std::string("UI/") + n);
    EngineFixture::TearDown();
  }
  // Needs a window whose panel was loaded, as CtrlBase() is null for one with a missing template.
  static engine::Canvas* CanvasOf(const std::shared_ptr<WindowBase>& w) { return w->CtrlBase()->ctrlCanvas; }
  int PanelsNamed(const std::string& name) const {
    int n = 0;
    for (auto& c : ui->gameObject()->children())
      if (c->name() == name && !c->destroyPending()) ++n;
    return n;
  }

  GameUIManager* ui = nullptr;
};

TEST_F(WindowManagerTest, OpeningTwiceReturnsTheSameWindowAndStillAdvancesTheCounter) {
  auto first = ui->OpenUI<PauseWindow>();
  ASSERT_NE(first->CtrlBase(), nullptr);
  EXPECT_EQ(first->mOpenOrder, 1);
  auto again = ui->OpenUI<PauseWindow>();
  EXPECT_EQ(again, first);
  // The counter advances on each OpenUI call, even one that returns an open window. Two calls
  // bring it to 2 while the window keeps the order 1 it got first.
  EXPECT_EQ(ui->mUIOpenOrder, 2);
  EXPECT_EQ(again->mOpenOrder, 1);  // not renewed
  EXPECT_EQ(PanelsNamed("PauseWindow"), 1);
  EXPECT_EQ(first->mStrUIName, "PauseWindow");

  // A disabled surface is switched back on by the repeated open.
  CanvasOf(first)->enabled(false);
  ui->OpenUI<PauseWindow>();
  EXPECT_TRUE(CanvasOf(first)->enabled());
}

TEST_F(WindowManagerTest, LaterWindowOfTheSamePriorityDrawsAbove) {
  auto pause = ui->OpenUI<PauseWindow>();
  auto shop = ui->OpenUI<ShopWindow>();
  EXPECT_EQ(CanvasOf(pause)->sortingLayer, CanvasOf(shop)->sortingLayer);
  // Both windows lie on the same layer, so the sorting order alone puts the later one on top.
  EXPECT_GT(CanvasOf(shop)->sortingOrder, CanvasOf(pause)->sortingOrder);
  EXPECT_TRUE(CanvasOf(shop)->overrideSorting);
  EXPECT_TRUE(CanvasOf(shop)->pixelPerfect);
  // The panel sits under the manager at rest.
  EXPECT_EQ(shop->mPanelRoot->parent(), ui->GetUIRootTransform());
  EXPECT_EQ(shop->mAnimRoot.get(), shop->mPanelRoot->GetChild(0));
}

TEST_F(WindowManagerTest, SortingLayerIsThePriorityValue) {
  struct Case {
    EWindowPriority p;
    int layer;
  };
  // The number in a name is not always the value: UILayer20 sorts at 15 and UILayer30 at 20.
  for (Case c : {Case{EWindowPriority::UILayer0, 0}, Case{EWindowPriority::UILayer10, 10},
                 Case{EWindowPriority::UILayer20, 15}, Case{EWindowPriority::UILayer30, 20},
                 Case{EWindowPriority::UILayer40, 40}, Case{EWindowPriority::UILayer80, 80}}) {
    // Registering the same name again replaces the builder, so a single window class can go
    // through all the cases.
    RegisterPanel("MainWindow", {.priority = c.p});
    auto w = ui->OpenUI<MainWindow>();
    EXPECT_EQ(CanvasOf(w)->sortingLayer, c.layer) << WindowPriorityName(c.p);
    EXPECT_EQ(w->mSortingLayer, c.layer);
    // Without this the next pass would get the window that is still open, with the layer of the
    // previous case.
    ui->CloseUI<MainWindow>();
  }
}

TEST_F(WindowManagerTest, LayerThanCountsOnlyHigherOpenWindows) {
  EXPECT_EQ(ui->GetLayerThanTNum<MainWindow>(), 0);  // not open
  ui->OpenUI<MainWindow>();
  EXPECT_EQ(ui->GetLayerThanTNum<MainWindow>(), 0);
  ui->OpenUI<PauseWindow>();
  EXPECT_EQ(ui->GetLayerThanTNum<MainWindow>(), 1);
  ui->OpenUI<ShopWindow>();
  // MainWindow is on layer 10 and the other two are on 40, so both count as above it.
  EXPECT_EQ(ui->GetLayerThanTNum<MainWindow>(), 2);
  EXPECT_EQ(ui->GetLayerThanTNum<PauseWindow>(), 0);  // equal layers do not count
  ui->CloseUI<MainWindow>();
  // Two higher windows are still open, but a window that is not open itself gets 0.
  EXPECT_EQ(ui->GetLayerThanTNum<MainWindow>(), 0);
}

TEST_F(WindowManagerTest, CloseRunsTheWindowActionOnceThenTheCallbackListsFromLastToFirst) {
  std::vector<std::string> calls;
  auto pause = ui->OpenUI<PauseWindow>();
  pause->AddCloseAction([&] { calls.push_back("replaced"); });
  // A window holds a single close action, so this one displaces the one before; the manager below
  // keeps lists instead.
  pause->AddCloseAction([&] { calls.push_back("window"); });
  ui->AddCloseAction(GameUIManager::PlainCallback([&] { calls.push_back("plain1"); }));
  // Kept in a variable because adding it twice and removing it later both depend on the manager
  // recognising the same callback.
  GameUIManager::PlainCallback plain2([&] { calls.push_back("plain2"); });
  ui->AddCloseAction(plain2);
  ui->AddCloseAction(plain2);  // ignored: already listed
  ui->AddCloseAction(GameUIManager::WindowCallback([&](WindowBase* w) {
    calls.push_back("win1:" + w->mStrUIName);
  }));
  ui->AddCloseAction(GameUIManager::WindowCallback([&](WindowBase*) { calls.push_back("win2"); }));

  EXPECT_TRUE(ui->CloseUI<PauseWindow>());
  // The window's own action comes first, then the plain callbacks backwards, then those that take
  // the window, also backwards. The second plain2 was dropped, so it shows up once.
  EXPECT_EQ(calls, (std::vector<std::string>{"window", "plain2", "plain1", "win2", "win1:PauseWindow"}));
  EXPECT_EQ(ui->GetUI<PauseWindow>(), nullptr);

  calls.clear();
  EXPECT_FALSE(ui->CloseUI<PauseWindow>());  // not open: nothing runs
  // No window was ever opened under the base class itself, so there is nothing to close.
  EXPECT_FALSE(ui->CloseUI<WindowBase>());
  EXPECT_TRUE(calls.empty());

  ui->RemoveCloseAction(plain2);
  ui->OpenUI<PauseWindow>();
  ui->CloseUI<PauseWindow>();
  // The manager's callbacks outlast a window and run again, but the reopened window is a new
  // object without the close action set on the old one.
  EXPECT_EQ(calls, (std::vector<std::string>{"plain1", "win2", "win1:PauseWindow"}));
}

TEST_F(WindowManagerTest, OpenCallbacksRunFromLastToFirstWithTheNewWindow) {
  std::vector<std::string> calls;
  ui->AddOpenAction(GameUIManager::WindowCallback([&](WindowBase* w) { calls.push_back("a:" + w->mStrUIName); }));
  ui->AddOpenAction(GameUIManager::WindowCallback([&](WindowBase* w) {
    // Registered and ordered by the time the callbacks run.
    calls.push_back("b:" + std::to_string(w->mOpenOrder));
  }));
  ui->OpenUI<ShopWindow>();
  // The callback added last runs first; its 1 is the open order already given to the window.
  EXPECT_EQ(calls, (std::vector<std::string>{"b:1", "a:ShopWindow"}));
  ui->OpenUI<ShopWindow>();  // already open: no callbacks
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(WindowManagerTest, ScaleCloseUnregistersAtOnceWhileTheOldPanelShrinks) {
  auto old = ui->OpenUI<PopWindow>();
  engine::Ref<engine::GameObject> oldPanel = old->mPanelRoot;
  // This refers into the old panel and may be read only while that panel exists, which is why the
  // shrinking loop asserts oldPanel before each read.
  engine::Transform& anim = old->mAnimRoot->transform();
  EXPECT_FLOAT_EQ(anim.localScale().x, 0);  // the open animation starts from nothing
  float peak = 0;
  // At 60 frames a second, 40 frames are about 0.67 s, enough for the 0.5 s open animation to
  // finish and settle at exactly 1.
  for (int i = 0; i < 40; ++i) {
    Frame();
    peak = std::max(peak, anim.localScale().x);
  }
  EXPECT_GT(peak, 1.01f);  // out-back overshoots
  EXPECT_FLOAT_EQ(anim.localScale().x, 1);

  EXPECT_TRUE(ui->CloseUI<PopWindow>());
  EXPECT_EQ(ui->GetUI<PopWindow>(), nullptr);
  // Raycasts are switched off at once, so the shrinking panel takes no more clicks.
  EXPECT_FALSE(old->CtrlBase()->GetComponent<engine::GraphicRaycaster>()->enabled());

  // The old window is already unregistered, so this builds a second window and panel while the
  // first panel is still on screen.
  auto fresh = ui->OpenUI<PopWindow>();
  EXPECT_NE(fresh, old);
  EXPECT_NE(fresh->mPanelRoot.get(), oldPanel.get());

  float lowest = 1;
  for (int i = 0; i < 20; ++i) {  // a third of a second: still shrinking
    Frame();
    ASSERT_TRUE(oldPanel);
    lowest = std::min(lowest, anim.localScale().x);
  }
  EXPECT_LT(lowest, 1);
  // Brings the total to 40 frames, past the 0.5 s at which the old panel goes.
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_FALSE(oldPanel);  // destroyed once the 0.5 s tween ended
  EXPECT_TRUE(fresh->mPanelRoot);
}

TEST_F(WindowManagerTest, AClosedWindowHearsNoEventsWhileItsPanelLingers) {
  // Handlers parked on the controller point at the window object, which the
  // manager lets go of at once, while the panel (and so the controller) lives
  // on until the frame ends or its close animation has run.
  FEvent<> event;
  for (bool animated : {false, true}) {
    int heard = 0;
    // The two windows have different types, so both branches are converted to the base pointer for
    // the conditional to compile.
    std::shared_ptr<WindowBase> w = animated ? std::shared_ptr<WindowBase>(ui->OpenUI<PopWindow>())
                                             : std::shared_ptr<WindowBase>(ui->OpenUI<MainWindow>());
    engine::Ref<engine::GameObject> panel = w->mPanelRoot;
    w->CtrlBase()->AutoRelease(event.Subscribe(Callback<>(this, "heard", [&heard] { ++heard; })));
    // Shows that the handler is live before the close, so the silence afterwards means it was
    // released.
    event.BroadCastEvent();
    EXPECT_EQ(heard, 1);
    if (animated)
      ui->CloseUI<PopWindow>();
    else
      ui->CloseUI<MainWindow>();
    ASSERT_TRUE(panel) << "the panel outlives the close call";
    event.BroadCastEvent();
    EXPECT_EQ(heard, 1) << (animated ? "animated" : "plain");
    // Lets the lingering panel finish, animated or not, before the next pass starts.
    for (int i = 0; i < 40; ++i) Frame();
  }
}

TEST_F(WindowManagerTest, CloseWithoutAnimationDestroysThePanel) {
  auto w = ui->OpenUI<MainWindow>();
  engine::Ref<engine::GameObject> panel = w->mPanelRoot;
  ui->CloseUI<MainWindow>();
  // The panel is only marked by the close; its destruction happens when the frame ends.
  Frame();
  EXPECT_FALSE(panel);
}

TEST_F(WindowManagerTest, MaskSitsBehindTheContentAndItsAlphaIsShared) {
  auto w = ui->OpenUI<MaskWindow>();
  // Siblings draw in order, so the mask goes in as child 0 and moves the content to index 1.
  engine::GameObject* mask = w->mPanelRoot->GetChild(0);
  ASSERT_EQ(mask->name(), "UIAutoMask_Created by Mask ScreenManager");
  EXPECT_EQ(w->mPanelRoot->GetChild(1)->name(), "Content");
  auto* image = mask->GetComponent<engine::Image>();
  EXPECT_FLOAT_EQ(image->color.a, 0.4f);
  EXPECT_FLOAT_EQ(image->color.r, 0);

  ui->OpenUI<OtherMaskWindow>();
  // The cached template itself carries the last alpha.
  auto& tmpl = MaskScreenManager::GetInstance()->goAutoMask;
  ASSERT_TRUE(tmpl);
  // The template is read through a temporary copy, which is destroyed straight away so that it
  // does not stay in the scene.
  engine::GameObject* copy = tmpl->Instantiate();
  EXPECT_FLOAT_EQ(copy->GetComponent<engine::Image>()->color.a, 0.9f);
  engine::DestroyImmediate(copy);

  // No mask action: a click is swallowed and nothing happens.
  auto* button = mask->GetComponent<engine::Button>();
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->Click());
  int clicks = 0;
  w->AddMaskClickAction([&] { clicks += 10; });
  w->AddMaskClickAction([&] { ++clicks; });  // replaces
  button->Click();
  // The steps of 10 and 1 tell the cases apart: 1 means only the second action ran, 10 only the
  // first, 11 both.
  EXPECT_EQ(clicks, 1);
}

TEST_F(WindowManagerTest, ParameterReachesTheConstructorAndTheLoadSeesNoRegistration) {
  auto p = std::make_shared<ParamWindow::Param>();
  p->value = 7;
  auto w = ui->OpenUI<ParamWindow>(p);
  EXPECT_TRUE(w->viaParamCtor);
  // The window holds the very object that was passed in, not a copy of it.
  EXPECT_EQ(w->mOpenParam, p);
  EXPECT_FALSE(w->registeredDuringLoad);
  EXPECT_EQ(w->steps, (std::vector<std::string>{"load", "refresh"}));
  // Without this close the next OpenUI would return the open window, and the default constructor
  // would not be used.
  ui->CloseUI<ParamWindow>();
  auto plain = ui->OpenUI<ParamWindow>();
  EXPECT_FALSE(plain->viaParamCtor);
  EXPECT_EQ(plain->mOpenParam, nullptr);
}

TEST_F(WindowManagerTest, MissingTemplateStillRegistersAWindowThatCloses) {
  auto w = ui->OpenUI<MissingWindow>();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->CtrlBase(), nullptr);
  EXPECT_FALSE(w->mPanelRoot);
  // The window is registered even though it has no panel, so the layer query and the close must
  // both cope with a null controller.
  EXPECT_EQ(ui->GetUI<MissingWindow>(), w);
  EXPECT_EQ(ui->GetLayerThanTNum<MissingWindow>(), 0);
  EXPECT_TRUE(ui->CloseUI<MissingWindow>());
  EXPECT_EQ(ui->GetUI<MissingWindow>(), nullptr);
  // A missing window template is passed over silently, unlike a missing one for
  // GlobalManagerObject, which logs an error.
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(WindowManagerTest, AutoOpenQueueOpensOneWindowPerCloseAndIgnoresDuplicates) {
  auto shop = std::make_shared<AutoOpenWindow>();
  shop->Add<ShopWindow>();
  auto pause = std::make_shared<AutoOpenWindow>();
  pause->Add<PauseWindow>();
  ui->AddAutoOpenWindow({shop, pause, shop}, true);
  EXPECT_NE(ui->GetUI<ShopWindow>(), nullptr);
  EXPECT_EQ(ui->GetUI<PauseWindow>(), nullptr);
  // The repeated shop is dropped, leaving shop and pause. Passing true opens shop at once and
  // takes it off the queue, so only pause waits.
  ASSERT_EQ(ui->autoWindowDic.size(), 1u);

  // Closing a window pulls the next entry from the queue, which opens PauseWindow and leaves the
  // queue empty.
  ui->CloseUI<ShopWindow>();
  EXPECT_NE(ui->GetUI<PauseWindow>(), nullptr);
  EXPECT_TRUE(ui->autoWindowDic.empty());

  // CloseAllUI closes without the queue or the callbacks.
  ui->AddAutoOpenWindow({shop}, false);
  int closed = 0;
  ui->AddCloseAction(GameUIManager::PlainCallback([&] { ++closed; }));
  ui->OpenUI<MainWindow>();
  ui->CloseAllUI();
  EXPECT_EQ(ui->GetUI<PauseWindow>(), nullptr);
  EXPECT_EQ(ui->GetUI<MainWindow>(), nullptr);
  EXPECT_EQ(ui->GetUI<ShopWindow>(), nullptr);
  EXPECT_EQ(closed, 0);
  // Passing false only queued the shop. An ordinary close would have opened it, but CloseAllUI
  // leaves the entry waiting.
  EXPECT_EQ(ui->autoWindowDic.size(), 1u);
}

TEST_F(WindowManagerTest, PrefixesAreTriedInOrderAndRegisteredOnce) {
  auto* res = ResourcesMgr::GetInstance();
  res->SetLoadExtraPath("Extra/");
  res->SetLoadExtraPath("UI/");
  // SetUp has already added UI/, so setting it again neither repeats it nor moves it; a new prefix
  // goes to the end.
  EXPECT_EQ(res->loadExtraPath, (std::vector<std::string>{"UI/", "Extra/"}));
  engine::Templates::Register("Extra/OnlyExtra", [](engine::GameObject&) {});
  engine::Templates::Register("Extra/MainWindow", [](engine::GameObject&) {});
  std::vector<std::string> found;
  auto keep = [&](const std::string& p) { found.push_back(p); };
  EXPECT_TRUE(res->LoadAsset("MainWindow", keep));
  EXPECT_TRUE(res->LoadAsset("OnlyExtra", keep));
  EXPECT_FALSE(res->LoadAsset("Nowhere", keep));
  // MainWindow exists under both prefixes and the earlier one wins, while OnlyExtra is found on
  // the second try. The failed lookup never calls keep.
  EXPECT_EQ(found, (std::vector<std::string>{"UI/MainWindow", "Extra/OnlyExtra"}));
  // TearDown removes only names under UI/, so these two have to be taken out here.
  engine::Templates::Unregister("Extra/OnlyExtra");
  engine::Templates::Unregister("Extra/MainWindow");
}

TEST_F(WindowManagerTest, SceneLoadGivesACameralessUIRootTheMainCamera) {
  ASSERT_TRUE(ui->uiRoot);  // from assets/UI/UIRoot
  EXPECT_EQ(ui->uiRoot->name(), "UIRoot");
  EXPECT_EQ(ui->poolRoot()->name(), "UIPoolRoot");
  // With its canvas disabled, whatever is parked under the pool root is not drawn.
  EXPECT_FALSE(ui->poolRoot()->GetComponent<engine::Canvas>()->enabled());
  EXPECT_EQ(ui->UiCamera(), nullptr);

  engine::GameObject* camObj = engine::GameObject::Create("Main Camera");
  camObj->tag = "MainCamera";
  // Without this the scene load below would remove the camera before the manager could pick it up.
  camObj->persistent(true);
  auto* cam = camObj->AddComponent<engine::Camera>();
  engine::Scene::Current().LoadScene();
  // The camera was null until now; the scene load is what makes the manager look for one.
  EXPECT_EQ(ui->UiCamera(), cam);
  EXPECT_EQ(GameUIManager::GetInstance(), ui);  // the manager is persistent

  // Windows opened now take the UI camera.
  auto w = ui->OpenUI<MainWindow>();
  EXPECT_EQ(CanvasOf(w)->worldCamera.get(), cam);
}

TEST_F(WindowManagerTest, ExampleWindowShowsItsLevelAndListensOnlyWhileOpen) {
  RegisterExampleWindow();
  auto w = ui->OpenUI<ExampleWindow>();
  auto* ctrl = w->Ctrl<ExampleUICtrl>();
  ASSERT_NE(ctrl, nullptr);
  ASSERT_NE(ctrl->txtLv, nullptr);
  EXPECT_EQ(ctrl->txtLv->text(), "20");
  EXPECT_EQ(w->mStrUIName, "ExampleWindow");
  EXPECT_EQ(w->mSortingLayer, 20);  // UILayer30
  EXPECT_EQ(w->mPanelRoot->GetChild(0)->name(), "UIAutoMask_Created by Mask ScreenManager");

  ExampleWindow::ExampleFEvent.BroadCastEvent();
  EXPECT_TRUE(log.Contains("ExampleEvent"));
  // Cleared so that the line from the first broadcast cannot hide whether the second one was
  // heard.
  log.Clear();
  ui->CloseUI<ExampleWindow>();
  ExampleWindow::ExampleFEvent.BroadCastEvent();
  EXPECT_FALSE(log.Contains("ExampleEvent"));
  // No frame has passed since the close, so the handler is released by CloseUI itself and not by
  // the later destruction of the panel.
  EXPECT_EQ(ExampleWindow::ExampleFEvent.ListenerCount(), 0u);
}

TEST_F(WindowManagerTest, DemoStartOpensTheExampleWindow) {
  RegisterExampleWindow();
  engine::GameObject::Create("Demo")->AddComponent<UIFrameworkDemoStart>();
  Frame();
  EXPECT_NE(ui->GetUI<ExampleWindow>(), nullptr);
}

}  // namespace

namespace {

TEST_F(WindowManagerTest, ExampleMaskCoversTheWholeScreen) {
  // Set before the window is opened, so its panel and mask are laid out for this size; TearDown
  // restores the default.
  engine::Screen::SetSize(540, 960);  // a scaled canvas, as in a desktop window
  RegisterExampleWindow();
  auto w = ui->OpenUI<ExampleWindow>();
  for (int i = 0; i < 30; ++i) Frame();
  // Brings the layout up to date, so the bounds read below are not those of an earlier state.
  engine::Canvas::ForceUpdateCanvases();
  auto* mask = w->mPanelRoot->GetChild(0)->GetComponent<engine::RectTransform>();
  auto* root = w->mPanelRoot->GetComponent<engine::RectTransform>();
  engine::Rect m = mask->WorldBounds(), r = root->WorldBounds();
  EXPECT_NEAR(m.x, r.x, 0.5f);
  EXPECT_NEAR(m.y, r.y, 0.5f);
  EXPECT_NEAR(m.width, r.width, 0.5f);
  EXPECT_NEAR(m.height, r.height, 0.5f);
  // Ties the root to the actual screen width; otherwise a mask and a root that were equally wrong
  // would still match each other.
  EXPECT_NEAR(r.width, 540, 0.5f);
}

}  // namespace

namespace {

TEST_F(WindowManagerTest, ExampleWindowDroppedWithTheManagerLeavesNoHandler) {
  RegisterExampleWindow();
  ui->OpenUI<ExampleWindow>();
  EXPECT_EQ(ExampleWindow::ExampleFEvent.ListenerCount(), 1u);
  // The window is never closed through CloseUI here; it goes away with its manager. After this, ui
  // must not be used any more.
  GameUIManager::DestroyInstance();
  Frame();
  // The window table is static and outlives the manager, so it has to be emptied when the manager
  // goes, or it would keep the window alive.
  EXPECT_TRUE(GameUIManager::mTypeScreens.empty());
  EXPECT_EQ(ExampleWindow::ExampleFEvent.ListenerCount(), 0u);
  ExampleWindow::ExampleFEvent.BroadCastEvent();  // nothing dangling to call
}

class CountingSubCtrl : public UISubCtrlBase {
 public:
  int inits = 0;
  void Init() override { ++inits; }
};

TEST_F(WindowManagerTest, SubWindowInitialisesItsController) {
  auto* ctrl = engine::GameObject::Create("Sub")->AddComponent<CountingSubCtrl>();
  // Nothing else in this test calls Init, so the count of 1 below comes from this constructor.
  SubWindowBase sub(ctrl);
  EXPECT_EQ(sub.CtrlBase(), ctrl);
  EXPECT_EQ(ctrl->inits, 1);
}

TEST_F(WindowManagerTest, UIRootTakesTheMainCameraWhenItHasNone) {
  engine::GameObject* camObj = engine::GameObject::Create("Main Camera");
  camObj->tag = "MainCamera";
  auto* cam = camObj->AddComponent<engine::Camera>();
  RegisterUIFrameworkComponents();
  // The camera already exists and no scene is loaded here, so the root must find the camera while
  // it is being instantiated.
  engine::GameObject* root = engine::Templates::Instantiate("UI/UIRoot");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetComponent<engine::Canvas>()->worldCamera.get(), cam);
}

}  // namespace
