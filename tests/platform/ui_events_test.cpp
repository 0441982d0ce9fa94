// Hit testing through canvases, siblings, masks and groups; click versus drag.
#include "ui_fixture.h"

using namespace engine;
using uitest::UITest;

namespace {

class ClickCounter : public Component, public IPointerClickHandler {
 public:
  int clicks = 0;
  void OnPointerClick(PointerEventData&) override { ++clicks; }
};

}  // namespace

TEST_F(UITest, TopmostTargetFollowsCanvasSortingThenSceneOrder) {
  GameObject* low = MakeCanvas("low", 10, 5);
  GameObject* high = MakeCanvas("high", 20, 0);
  GameObject* sameLayerLater = MakeCanvas("sameLayerLater", 10, 5);
  auto* a = Widget("a", low, {0, 0}, {300, 300});
  auto* b = Widget("b", high, {100, 0}, {300, 300});
  auto* c = Widget("c", sameLayerLater, {-100, 0}, {300, 300});
  auto& es = EventSystem::Current();
  Vec2 mid{540, 960};
  // Layer 20 beats layer 10 although it was created in between.
  EXPECT_EQ(es.RaycastTop(mid), b->gameObject());
  // Left of b: two layer-10 canvases of equal order; the later one in the scene wins.
  EXPECT_EQ(es.RaycastTop({540 - 140, 960}), c->gameObject());
  // Raising the order of the first puts it on top of its layer.
  low->GetComponent<Canvas>()->sortingOrder = 6;
  EXPECT_EQ(es.RaycastTop({540 - 140, 960}), a->gameObject());
  auto hits = es.RaycastAll(mid);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].gameObject, b->gameObject());
  EXPECT_EQ(hits[1].gameObject, a->gameObject());
  EXPECT_EQ(hits[2].gameObject, c->gameObject());

  // A disabled canvas neither draws nor takes touches.
  high->GetComponent<Canvas>()->enabled(false);
  EXPECT_EQ(es.RaycastTop(mid), a->gameObject());
}

TEST_F(UITest, LaterSiblingsCoverEarlierOnesAndNonTargetsLetTouchesThrough) {
  auto* back = Widget("back", root, {0, 0}, {400, 400});
  auto* front = Widget("front", root, {0, 0}, {200, 200});
  auto& es = EventSystem::Current();
  EXPECT_EQ(es.RaycastTop({540, 960}), front->gameObject());
  EXPECT_EQ(es.RaycastTop({540 + 150, 960}), back->gameObject());
  front->raycastTarget = false;
  EXPECT_EQ(es.RaycastTop({540, 960}), back->gameObject());
  front->raycastTarget = true;
  front->gameObject()->SetAsLastSibling();
  back->gameObject()->SetAsLastSibling();
  EXPECT_EQ(es.RaycastTop({540, 960}), back->gameObject());
  back->gameObject()->SetActive(false);
  EXPECT_EQ(es.RaycastTop({540, 960}), front->gameObject());
  EXPECT_EQ(es.RaycastTop({10, 10}), nullptr);
}

TEST_F(UITest, OverridingNestedCanvasSortsOnItsOwn) {
  GameObject* top = MakeCanvas("top", 30, 0);
  Widget("cover", top, {0, 0}, {600, 600});
  GameObject* panel = CreateUIObject("panel", root);  // root canvas, layer 0
  panel->GetComponent<RectTransform>()->sizeDelta({600, 600});
  auto* sub = panel->AddComponent<Canvas>();
  auto* inner = Widget("inner", panel, {0, 0}, {100, 100});
  auto& es = EventSystem::Current();
  EXPECT_EQ(es.RaycastTop({540, 960})->name(), "cover");  // nested canvas sorts with its root (layer 0)
  sub->overrideSorting = true;
  sub->sortingLayer = 40;
  EXPECT_EQ(es.RaycastTop({540, 960}), inner->gameObject());
}

TEST_F(UITest, MasksClipHitsToTheirRect) {
  auto* under = Widget("under", root, {0, 0}, {1080, 1920});
  GameObject* view = CreateUIObject("view", root);
  view->GetComponent<RectTransform>()->sizeDelta({200, 200});
  view->AddComponent<RectMask2D>();
  auto* item = Widget("item", view, {0, 150}, {200, 200});  // half of it sticks out above
  auto& es = EventSystem::Current();
  EXPECT_EQ(es.RaycastTop({540, 960 + 80}), item->gameObject());   // inside the mask
  EXPECT_EQ(es.RaycastTop({540, 960 + 150}), under->gameObject()); // clipped away
  // Nested masks intersect.
  GameObject* inner = CreateUIObject("inner", view);
  inner->GetComponent<RectTransform>()->sizeDelta({1000, 50});
  inner->AddComponent<RectMask2D>();
  auto* deep = Widget("deep", inner, {0, 0}, {1000, 1000});
  EXPECT_EQ(es.RaycastTop({540, 960}), deep->gameObject());
  EXPECT_EQ(es.RaycastTop({540, 960 + 70}), item->gameObject());
  EXPECT_EQ(es.RaycastTop({540 + 150, 960}), under->gameObject());
}

TEST_F(UITest, CanvasGroupsAndCollapsedScalesBlockNothing) {
  auto* under = Widget("under", root, {0, 0}, {500, 500});
  GameObject* win = CreateUIObject("win", root);
  win->GetComponent<RectTransform>()->sizeDelta({400, 400});
  auto* group = win->AddComponent<CanvasGroup>();
  auto* btn = Widget("btn", win, {0, 0}, {200, 200});
  auto& es = EventSystem::Current();
  EXPECT_EQ(es.RaycastTop({540, 960}), btn->gameObject());
  group->blocksRaycasts = false;
  EXPECT_EQ(es.RaycastTop({540, 960}), under->gameObject());
  group->blocksRaycasts = true;
  // A closing window switches its canvas's pointer receiver off: it still draws, takes no touch.
  auto* receiver = win->AddComponent<GraphicRaycaster>();
  receiver->enabled(false);
  EXPECT_EQ(es.RaycastTop({540, 960}), under->gameObject());
  receiver->enabled(true);
  EXPECT_EQ(es.RaycastTop({540, 960}), btn->gameObject());
  // A group that is not interactable still takes the touch but its buttons do not click.
  auto* button = btn->gameObject()->AddComponent<Button>();
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });
  group->interactable = false;
  Click({540, 960});
  EXPECT_EQ(clicks, 0);
  group->interactable = true;
  Click({540, 960});
  EXPECT_EQ(clicks, 1);
  EXPECT_NEAR(CanvasGroup::AlphaOf(btn->gameObject()), 1, 1e-6f);
  group->alpha = 0.25f;
  EXPECT_NEAR(CanvasGroup::AlphaOf(btn->gameObject()), 0.25f, 1e-6f);
  win->transform().localScale({0, 0, 1});  // a window scaled to 0 by an opening animation
  EXPECT_EQ(es.RaycastTop({540, 960}), under->gameObject());
}

TEST_F(UITest, PointerOverUIAnswersForTheLastPosition) {
  Widget("hud", root, {0, 800}, {1080, 200});
  auto& es = EventSystem::Current();
  EXPECT_FALSE(es.IsPointerOverUI());  // no pointer yet
  es.PointerMove({540, 1800});
  EXPECT_TRUE(es.IsPointerOverUI());
  es.PointerDown({540, 500});
  EXPECT_FALSE(es.IsPointerOverUI());
  es.PointerUp({540, 500});
  EXPECT_TRUE(es.IsPointerOverUI({100, 1750}));
  es.PointerMove({540, 1800});
  es.PointerLeave();
  EXPECT_FALSE(es.IsPointerOverUI());
}

TEST_F(UITest, ButtonClicksWithPressedFeedbackAndOnlyWhenReleasedOnIt) {
  auto* img = Widget("btn", root, {0, 0}, {300, 120});
  auto* btn = img->gameObject()->AddComponent<Button>();
  int clicks = 0;
  btn->onClick.AddListener([&] { ++clicks; });
  auto& es = EventSystem::Current();
  Vec2 c = Center(btn);

  es.PointerDown(c);
  EXPECT_TRUE(btn->isPressed());
  EXPECT_EQ(img->tint, btn->pressedColor);
  EXPECT_NEAR(btn->transform().localScale().x, 0.95f, 1e-6f);
  es.PointerUp(c);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(img->tint, btn->normalColor);
  EXPECT_NEAR(btn->transform().localScale().x, 1, 1e-6f);

  // Released elsewhere: no click, feedback off as soon as the pointer leaves.
  es.PointerDown(c);
  es.PointerMove({c.x + 400, c.y});
  EXPECT_FALSE(btn->isPressed());
  es.PointerUp({c.x + 400, c.y});
  EXPECT_EQ(clicks, 1);

  // Not interactable: dimmed, no click.
  btn->interactable(false);
  EXPECT_EQ(img->tint, btn->disabledColor);
  Click(c);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(btn->Click());
  btn->interactable(true);
  EXPECT_TRUE(btn->Click());
  EXPECT_EQ(clicks, 2);
}

TEST_F(UITest, ClickOnAChildGraphicReachesTheNearestHandlerAbove) {
  GameObject* card = CreateUIObject("card", root);
  card->GetComponent<RectTransform>()->sizeDelta({400, 400});
  auto* counter = card->AddComponent<ClickCounter>();
  auto* icon = Widget("icon", card, {0, 0}, {100, 100});
  Click(Center(icon));
  EXPECT_EQ(counter->clicks, 1);
}

TEST_F(UITest, DragInsideAScrollViewCancelsTheButtonClickButSmallJitterDoesNot) {
  GameObject* view = CreateUIObject("view", root);
  view->GetComponent<RectTransform>()->sizeDelta({600, 600});
  view->AddComponent<Image>();
  view->AddComponent<RectMask2D>();
  auto* scroll = view->AddComponent<ScrollRect>();
  GameObject* content = CreateUIObject("content", view);
  auto* crt = content->GetComponent<RectTransform>();
  crt->SetAnchors({0, 1}, {1, 1});
  crt->pivot({0.5f, 1});
  crt->sizeDelta({0, 2000});
  scroll->content = crt;
  auto* item = Widget("item", content, {0, 0}, {500, 100});
  item->rectTransform()->SetAnchors({0.5f, 1}, {0.5f, 1});
  item->rectTransform()->anchoredPosition({0, -200});
  auto* btn = item->gameObject()->AddComponent<Button>();
  int clicks = 0;
  btn->onClick.AddListener([&] { ++clicks; });

  Vec2 c = Center(btn);
  Drag(c, {c.x + 3, c.y + 4});  // below the 10 pixel threshold
  EXPECT_EQ(clicks, 1);
  EXPECT_NEAR(crt->anchoredPosition().y, 0, 1e-3f);

  Drag(c, {c.x, c.y + 150});
  EXPECT_EQ(clicks, 1);
  EXPECT_NEAR(crt->anchoredPosition().y, 150, 1e-3f);
  EXPECT_FALSE(btn->isPressed());
}

// Outside canvases the walk enters only what leads to one; a canvas deep
// under plain objects, woken late, must still take touches and draw.
TEST_F(UITest, ACanvasDeepUnderPlainObjectsTakesTouchesOnceAwake) {
  GameObject* world = GameObject::Create("world");
  GameObject* holder = GameObject::Create("holder", world);
  GameObject::Create("sprites", world);  // a sibling branch without a canvas
  holder->SetActive(false);
  GameObject* overlay = CreateUIObject("overlay", holder);
  overlay->AddComponent<Canvas>()->sortingOrder = 5;  // not awake while inactive
  auto* target = Widget("target", overlay, {0, 0}, {200, 200});
  auto& es = EventSystem::Current();
  Vec2 mid{540, 960};
  EXPECT_EQ(es.RaycastTop(mid), nullptr);
  holder->SetActive(true);
  EXPECT_EQ(es.RaycastTop(mid), target->gameObject());
  DrawList dl;
  BuildDrawList(dl);
  bool drawn = false;
  for (auto& cmd : dl.commands) drawn = drawn || cmd.objectId == target->gameObject()->GetInstanceID();
  EXPECT_TRUE(drawn);
  // Moved under another plain object, it is found there too.
  GameObject* elsewhere = GameObject::Create("elsewhere");
  overlay->SetParent(elsewhere, false);
  EXPECT_EQ(es.RaycastTop(mid), target->gameObject());
}
