// Rect layout: anchors, pivots, the canvas scaler and the camera canvas.
#include <cmath>
#include <functional>

#include "platform/camera.h"
#include "ui_fixture.h"

using namespace engine;
using uitest::UITest;

namespace {

Rect ScreenRectOf(GameObject* go) {
  Canvas::ForceUpdateCanvases();
  auto* rt = go->GetComponent<RectTransform>();
  auto c = rt->GetWorldCorners();
  Canvas* canvas = Canvas::Of(go);
  return Rect::MinMax(canvas->WorldToScreen(c[0]), canvas->WorldToScreen(c[2]));
}

void ExpectRect(const Rect& r, float x, float y, float w, float h) {
  EXPECT_NEAR(r.x, x, 1e-3f);
  EXPECT_NEAR(r.y, y, 1e-3f);
  EXPECT_NEAR(r.width, w, 1e-3f);
  EXPECT_NEAR(r.height, h, 1e-3f);
}

}  // namespace

TEST(CanvasScalerTest, ScaleFollowsMatchBetweenWidthAndHeight) {
  struct Case {
    float w, h, match, scale;
  } cases[] = {
      {1080, 1920, 0, 1},           {540, 960, 0, 0.5f},   {540, 960, 1, 0.5f},
      {1080, 2400, 0, 1},           {1080, 2400, 1, 1.25f}, {1440, 1920, 0, 1440.0f / 1080},
      {1440, 1920, 0.5f, std::sqrt(1440.0f / 1080)}, {720, 1920, 1, 1},
  };
  CanvasScaler s;
  for (auto& c : cases) {
    s.matchWidthOrHeight = c.match;
    EXPECT_NEAR(s.ComputeScaleFactor({c.w, c.h}), c.scale, 1e-4f) << c.w << "x" << c.h << " match " << c.match;
  }
  // The same screen and match against another reference resolution.
  s.matchWidthOrHeight = 0;
  EXPECT_NEAR(s.ComputeScaleFactor({540, 960}), 0.5f, 1e-4f);
  s.referenceResolution = {540, 960};
  EXPECT_NEAR(s.ComputeScaleFactor({540, 960}), 1, 1e-4f);
  s.uiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
  s.scaleFactor = 2;
  EXPECT_EQ(s.ComputeScaleFactor({100, 100}), 2);
}

// Whether a canvas is a root (laid out over the whole screen) or draws
// within the canvas above it follows every change of the tree: moving it
// under a canvas or out again, a canvas added to or removed from an object
// above it.
TEST_F(UITest, ACanvasIsARootExactlyWhileNoCanvasIsAboveIt) {
  Screen::SetSize(540, 960);
  GameObject* holder = CreateUIObject("holder", nullptr);
  GameObject* inner = CreateUIObject("inner", holder);
  auto* canvas = inner->AddComponent<Canvas>();
  auto* rt = inner->GetComponent<RectTransform>();
  auto laidOutAsRoot = [&] {
    rt->sizeDelta({10, 10});
    Canvas::ForceUpdateCanvases();
    return std::fabs(rt->rect().width - 540) < 1e-3f;  // a root's rect is the screen
  };
  EXPECT_TRUE(canvas->isRootCanvas());
  EXPECT_TRUE(laidOutAsRoot());
  holder->SetParent(root, false);
  EXPECT_FALSE(canvas->isRootCanvas());
  EXPECT_FALSE(laidOutAsRoot());
  holder->SetParent(nullptr, false);
  EXPECT_TRUE(canvas->isRootCanvas());
  EXPECT_TRUE(laidOutAsRoot());
  auto* above = holder->AddComponent<Canvas>();
  EXPECT_FALSE(canvas->isRootCanvas());
  EXPECT_FALSE(laidOutAsRoot());
  DestroyImmediate(above);
  EXPECT_TRUE(canvas->isRootCanvas());
  EXPECT_TRUE(laidOutAsRoot());
}

TEST_F(UITest, RootCanvasCoversTheScreenInReferenceUnits) {
  Screen::SetSize(540, 960);
  Canvas::ForceUpdateCanvases();
  auto* rt = root->GetComponent<RectTransform>();
  EXPECT_NEAR(rt->rect().width, 1080, 1e-3f);
  EXPECT_NEAR(rt->rect().height, 1920, 1e-3f);
  ExpectRect(ScreenRectOf(root), 0, 0, 540, 960);

  // A taller phone matched on width keeps 1080 units across and gains height.
  Screen::SetSize(1080, 2340);
  Canvas::ForceUpdateCanvases();
  EXPECT_NEAR(rt->rect().width, 1080, 1e-3f);
  EXPECT_NEAR(rt->rect().height, 2340, 1e-3f);
}

TEST_F(UITest, AnchorsPivotsAndOffsetsPlaceRects) {
  struct Case {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, pos, size;
    Rect expect;  // screen pixels at 1080 x 1920
  } cases[] = {
      {"centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {440, 910, 200, 100}},
      {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {-20, -30}, {200, 100}, {860, 1790, 200, 100}},
      {"bottom-left, centre pivot", {0, 0}, {0, 0}, {0.5f, 0.5f}, {100, 50}, {200, 100}, {0, 0, 200, 100}},
      {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-100, -200}, {50, 100, 980, 1720}},
      {"top strip", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 150}, {0, 1770, 1080, 150}},
      {"half width bar", {0.25f, 0.5f}, {0.75f, 0.5f}, {0, 0}, {10, 20}, {0, 40}, {280, 980, 540, 40}},
  };
  for (auto& c : cases) {
    GameObject* go = CreateUIObject(c.name, root);
    auto* rt = go->GetComponent<RectTransform>();
    rt->SetAnchors(c.anchorMin, c.anchorMax);
    rt->pivot(c.pivot);
    rt->sizeDelta(c.size);
    rt->anchoredPosition(c.pos);
    SCOPED_TRACE(c.name);
    ExpectRect(ScreenRectOf(go), c.expect.x, c.expect.y, c.expect.width, c.expect.height);
    EXPECT_NEAR(rt->anchoredPosition().x, c.pos.x, 1e-3f);
    EXPECT_NEAR(rt->anchoredPosition().y, c.pos.y, 1e-3f);
  }
}

TEST_F(UITest, ChildKeepsItsAnchoredPositionWhenTheParentResizes) {
  GameObject* panel = CreateUIObject("panel", root);
  auto* prt = panel->GetComponent<RectTransform>();
  prt->sizeDelta({600, 500});
  GameObject* title = CreateUIObject("title", panel);
  auto* trt = title->GetComponent<RectTransform>();
  trt->SetAnchors({0.5f, 1}, {0.5f, 1});
  trt->pivot({0.5f, 1});
  trt->sizeDelta({300, 80});
  trt->anchoredPosition({0, -20});
  ExpectRect(ScreenRectOf(title), 390, 960 + 250 - 20 - 80, 300, 80);

  prt->sizeDelta({600, 800});
  ExpectRect(ScreenRectOf(title), 390, 960 + 400 - 20 - 80, 300, 80);
  EXPECT_NEAR(trt->anchoredPosition().y, -20, 1e-3f);

  // The screen changes shape: the panel stays centred, the title follows it.
  Screen::SetSize(540, 960);
  ExpectRect(ScreenRectOf(title), 195, 480 + 200 - 10 - 40, 150, 40);
}

TEST_F(UITest, MovingTheTransformMovesTheAnchoredPosition) {
  auto* img = Widget("w", root, {10, 10}, {50, 50});
  auto* rt = img->rectTransform();
  Vec3 lp = rt->transform().localPosition();
  rt->transform().localPosition({lp.x + 5, lp.y - 7, 0});
  EXPECT_NEAR(rt->anchoredPosition().x, 15, 1e-4f);
  EXPECT_NEAR(rt->anchoredPosition().y, 3, 1e-4f);
  Canvas::ForceUpdateCanvases();  // the layout pass does not undo a direct move
  EXPECT_NEAR(rt->anchoredPosition().x, 15, 1e-4f);
}

TEST_F(UITest, ChangingAnchorsKeepsAnchoredPositionAndSizeWithCurrentAnchors) {
  auto* img = Widget("w", root, {30, 40}, {100, 100});
  auto* rt = img->rectTransform();
  rt->SetAnchors({0, 0}, {0, 0});
  EXPECT_NEAR(rt->anchoredPosition().x, 30, 1e-4f);
  ExpectRect(ScreenRectOf(img->gameObject()), -20, -10, 100, 100);
  rt->SetAnchors({0, 0}, {1, 0});
  rt->SetSizeWithCurrentAnchors(0, 500);
  EXPECT_NEAR(rt->sizeDelta().x, 500 - 1080, 1e-3f);
  EXPECT_NEAR(rt->rect().width, 500, 1e-3f);
}

TEST_F(UITest, ScaledAndRotatedParentsCarryTheirChildren) {
  GameObject* panel = CreateUIObject("panel", root);
  panel->GetComponent<RectTransform>()->sizeDelta({400, 400});
  panel->transform().localScale({0.5f, 0.5f, 1});
  auto* img = Widget("w", panel, {100, 0}, {100, 100});
  ExpectRect(ScreenRectOf(img->gameObject()), 540 + 25, 960 - 25, 50, 50);
  panel->transform().localRotation(90);
  Rect r = ScreenRectOf(img->gameObject());  // corners 0 and 2 swap axes under the rotation
  EXPECT_NEAR(std::abs(r.width), 50, 1e-3f);
  Canvas::ForceUpdateCanvases();
  EXPECT_TRUE(img->rectTransform()->ContainsWorldPoint({540, 960 + 50}));
  EXPECT_FALSE(img->rectTransform()->ContainsWorldPoint({540 + 50, 960}));
}

TEST_F(UITest, CameraCanvasMapsMarkersIntoWorldUnits) {
  GameObject* camGo = GameObject::Create("Main Camera");
  camGo->tag = "MainCamera";
  auto* cam = camGo->AddComponent<Camera>();
  cam->orthographicSize = 9.6f;
  camGo->transform().localPosition({1, 2, -10});

  auto* canvas = root->GetComponent<Canvas>();
  canvas->renderMode = RenderMode::ScreenSpaceCamera;
  canvas->worldCamera = cam;
  GameObject* marker = CreateUIObject("topBound", root);
  auto* rt = marker->GetComponent<RectTransform>();
  rt->SetAnchors({0.5f, 1}, {0.5f, 1});
  rt->sizeDelta({10, 10});
  rt->anchoredPosition({0, -192});  // a tenth of the height below the top
  Canvas::ForceUpdateCanvases();
  Vec3 world = marker->transform().position();
  EXPECT_NEAR(world.x, 1, 1e-4f);
  EXPECT_NEAR(world.y, 2 + 9.6f - 1.92f, 1e-4f);

  // Screen to world and back through the camera.
  Vec3 w = cam->ScreenToWorldPoint({1080, 0, 0});
  EXPECT_NEAR(w.x, 1 + 5.4f, 1e-4f);
  EXPECT_NEAR(w.y, 2 - 9.6f, 1e-4f);
  Vec3 s = cam->WorldToScreenPoint(w);
  EXPECT_NEAR(s.x, 1080, 1e-2f);
  EXPECT_NEAR(s.y, 0, 1e-2f);
  EXPECT_EQ(Camera::main(), cam);
  EXPECT_NEAR(cam->aspect(), 1080.0f / 1920, 1e-6f);

  // A click on the marker's screen position finds it.
  marker->AddComponent<Image>();
  Vec2 screen = cam->WorldToScreenPoint(world).xy();
  EXPECT_EQ(EventSystem::Current().RaycastTop(screen), marker);
}

TEST_F(UITest, ReparentingKeepsTheWorldRectAndTakesTheNewParentsAnchors) {
  GameObject* left = CreateUIObject("left", root);
  auto* lrt = left->GetComponent<RectTransform>();
  lrt->SetAnchors({0, 0}, {0, 1});
  lrt->pivot({0, 0.5f});
  lrt->sizeDelta({300, 0});
  GameObject* right = CreateUIObject("right", root);
  auto* rrt = right->GetComponent<RectTransform>();
  rrt->SetAnchors({1, 0}, {1, 1});
  rrt->pivot({1, 0.5f});
  rrt->sizeDelta({300, 0});
  auto* card = Widget("card", left, {0, 0}, {100, 100});
  Rect before = ScreenRectOf(card->gameObject());
  card->gameObject()->SetParent(right, true);
  ExpectRect(ScreenRectOf(card->gameObject()), before.x, before.y, 100, 100);
  // From now on it follows the new parent.
  rrt->sizeDelta({300, -200});
  ExpectRect(ScreenRectOf(card->gameObject()), before.x, before.y, 100, 100);  // centred anchors: no move
  Vec2 pos = card->rectTransform()->anchoredPosition();
  EXPECT_NEAR(pos.x, before.center().x - (1080 - 150), 1e-3f);
}

namespace {

// A rect's size from its anchors and its ancestors', walked afresh: the
// oracle for the kept rects.
Vec2 SizeAfresh(const GameObject* o) {
  auto* rt = o->GetComponent<RectTransform>();
  if (!rt) return {};
  Vec2 parent = o->parent() ? SizeAfresh(o->parent()) : Vec2{};
  Vec2 a = rt->anchorMax() - rt->anchorMin();
  return {a.x * parent.x + rt->sizeDelta().x, a.y * parent.y + rt->sizeDelta().y};
}

}  // namespace

// rect() is kept between calls: every change above a rect must reach it.
TEST_F(UITest, KeptRectsFollowEveryChangeAboveThem) {
  struct Tree {
    GameObject *panel, *row, *cell, *other;
  };
  struct Case {
    const char* what;
    std::function<void(Tree&)> change;
  } cases[] = {
      {"panel size", [](Tree& t) { t.panel->GetComponent<RectTransform>()->sizeDelta({300, 900}); }},
      {"panel anchors", [](Tree& t) { t.panel->GetComponent<RectTransform>()->SetAnchors({0, 0}, {0.5f, 1}); }},
      {"row stretched", [](Tree& t) { t.row->GetComponent<RectTransform>()->Stretch(); }},
      {"row size along x", [](Tree& t) { t.row->GetComponent<RectTransform>()->SetSizeWithCurrentAnchors(0, 123); }},
      {"cell re-parented", [](Tree& t) { t.cell->SetParent(t.other, false); }},
      {"row's rect removed", [](Tree& t) { DestroyImmediate(t.row->GetComponent<RectTransform>()); }},
      {"screen size", [](Tree&) { Screen::SetSize(720, 1920); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    Engine::Instance().Reset();
    Screen::SetSize(1080, 1920);
    root = MakeCanvas("Canvas", 0, 0);
    Tree t;
    t.panel = CreateUIObject("panel", root);
    t.panel->GetComponent<RectTransform>()->SetAnchors({0.1f, 0.1f}, {0.9f, 0.6f});
    t.row = CreateUIObject("row", t.panel);
    t.row->GetComponent<RectTransform>()->SetAnchors({0, 0.25f}, {1, 0.75f});
    t.row->GetComponent<RectTransform>()->sizeDelta({-40, 10});
    t.cell = CreateUIObject("cell", t.row);
    t.cell->GetComponent<RectTransform>()->SetAnchors({0.5f, 0}, {1, 1});
    t.other = CreateUIObject("other", root);
    t.other->GetComponent<RectTransform>()->sizeDelta({70, 30});
    Canvas::ForceUpdateCanvases();
    auto* cell = t.cell->GetComponent<RectTransform>();
    Rect before = cell->rect();
    EXPECT_NEAR(before.width, SizeAfresh(t.cell).x, 1e-3f);
    c.change(t);
    Engine::Instance().Step(1.0 / 60);  // the frame's layout pass
    Vec2 want = SizeAfresh(t.cell);
    EXPECT_NEAR(cell->rect().width, want.x, 1e-3f);
    EXPECT_NEAR(cell->rect().height, want.y, 1e-3f);
    EXPECT_FALSE(cell->rect() == before);
  }
}

// A canvas refreshes its tree only after a change in that tree (changes
// elsewhere, the board's blocks or the effects, leave it be). A subtree
// built outside any canvas and moved in is such a change: it is placed by
// its anchors at the next layout, and follows its new parent from then on,
// while objects made and destroyed in other trees meanwhile change nothing.
TEST_F(UITest, ARectMovedIntoACanvassTreeIsLaidOutThere) {
  GameObject* loose = GameObject::Create("loose");
  GameObject* holder = CreateUIObject("holder", loose);
  holder->GetComponent<RectTransform>()->Stretch();
  auto* badge = Widget("badge", holder, {0, 0}, {100, 100});
  badge->rectTransform()->SetAnchors({1, 1}, {1, 1});
  for (int i = 0; i < 2; ++i) Engine::Instance().Step(1.0 / 60);
  holder->SetParent(root, false);
  holder->GetComponent<RectTransform>()->anchoredPosition({0, 0});
  for (int i = 0; i < 3; ++i) {
    GameObject* elsewhere = GameObject::Create("elsewhere");
    CreateUIObject("child", elsewhere);
    Engine::Instance().Step(1.0 / 60);
    Destroy(elsewhere);
  }
  ExpectRect(ScreenRectOf(badge->gameObject()), 1080 - 50, 1920 - 50, 100, 100);
  holder->GetComponent<RectTransform>()->sizeDelta({-200, -200});
  Engine::Instance().Step(1.0 / 60);
  ExpectRect(ScreenRectOf(badge->gameObject()), 1080 - 100 - 50, 1920 - 100 - 50, 100, 100);
  DestroyImmediate(loose);
}

// Frames in which nothing changed skip the layout pass; a change of the
// screen alone must still move what is anchored to its edges.
TEST_F(UITest, AScreenChangeAloneMovesRectsAnchoredToItsEdges) {
  GameObject* bar = CreateUIObject("bar", root);
  auto* brt = bar->GetComponent<RectTransform>();
  brt->SetAnchors({0, 1}, {1, 1});
  brt->pivot({0.5f, 1});
  brt->sizeDelta({0, 200});
  auto* badge = Widget("badge", bar, {0, 0}, {100, 100});
  badge->rectTransform()->SetAnchors({1, 1}, {1, 1});
  for (int i = 0; i < 3; ++i) Engine::Instance().Step(1.0 / 60);
  ExpectRect(ScreenRectOf(badge->gameObject()), 1080 - 50, 1920 - 50, 100, 100);
  Screen::SetSize(1080, 2400);
  Engine::Instance().Step(1.0 / 60);
  auto c = badge->rectTransform()->GetWorldCorners();
  EXPECT_NEAR(c[2].y, 2400 + 50, 1e-3f);
  EXPECT_NEAR(c[2].x, 1080 + 50, 1e-3f);
}
