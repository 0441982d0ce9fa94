/*
 * Gives UI tests a known screen and helpers to build widgets and send pointer input. Tests place
 * widgets under root, find their screen position with Center, and feed it to Click or Drag, which
 * drive the current EventSystem directly without running frames.
 */
#pragma once
// A screen-sized overlay canvas on a fresh scene, for the UI toolkit tests.
#include <gtest/gtest.h>

#include "platform/application.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphics.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text_layout.h"
#include "platform/ui/widgets.h"

namespace uitest {

using namespace engine;

class UITest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    Engine::Instance().Reset();
    Application::Reset();
    // At this size the canvas scale is 1, so canvas units equal pixels and the centre is (540,
    // 960).
    Screen::SetSize(1080, 1920);
    root = MakeCanvas("Canvas", 0, 0);
  }
  void TearDown() override {
    Engine::Instance().Reset();
    Application::Reset();
  }

  GameObject* MakeCanvas(const std::string& name, int layer, int order) {
    GameObject* go = CreateUIObject(name, nullptr);
    auto* c = go->AddComponent<Canvas>();
    c->sortingLayer = layer;
    c->sortingOrder = order;
    go->AddComponent<CanvasScaler>();
    return go;
  }

  // A child with a rect at `pos` (anchored at the parent's centre) of `size`.
  template <class G = Image>
  G* Widget(const std::string& name, GameObject* parent, Vec2 pos, Vec2 size) {
    GameObject* go = CreateUIObject(name, parent);
    auto* rt = go->GetComponent<RectTransform>();
    rt->sizeDelta(size);
    rt->anchoredPosition(pos);
    return go->AddComponent<G>();
  }

  static Vec2 Center(Component* c) {
    // Corners are read only after a forced layout, since a test may have just changed the rect.
    Canvas::ForceUpdateCanvases();
    auto* rt = c->gameObject()->GetComponent<RectTransform>();
    auto k = rt->GetWorldCorners();
    Canvas* canvas = Canvas::Of(c->gameObject());
    // Corners 0 and 2 are opposite, so their midpoint is the centre even when rotated.
    return canvas->WorldToScreen((k[0] + k[2]) * 0.5f);
  }

  void Click(Vec2 p) {
    EventSystem::Current().PointerDown(p);
    EventSystem::Current().PointerUp(p);
  }
  void Drag(Vec2 from, Vec2 to, int steps = 5) {
    auto& es = EventSystem::Current();
    es.PointerDown(from);
    // Starts at 1 because PointerDown already covered `from`; the last move lands on `to`.
    for (int i = 1; i <= steps; ++i) es.PointerMove(Vec2::Lerp(from, to, static_cast<float>(i) / steps));
    es.PointerUp(to);
  }

  GameObject* root = nullptr;
};

}  // namespace uitest
