// The UI toolkit's per-frame costs on a window of 200 widgets (40 rows of a
// background, a label, a button, a progress fill and a value text), headless:
// layout, draw-list building, text relayout, hit testing, and instantiating
// the sample window from its template.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/application.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/templates.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphics.h"
#include "platform/ui/sample_window.h"
#include "platform/ui/widgets.h"

using namespace engine;

namespace {

// The Text pointers are borrowed from the scene BuildWindow() creates, so they are for use before
// the closing Engine Reset() of a benchmark.
struct Window200 {
  std::vector<Text*> values;
  int widgets = 0;
};

// Starts from a reset engine, so no benchmark inherits objects from the one before it. Each of the
// 40 rows adds 5 to the widget count, which gives the 200 reported in the counters.
Window200 BuildWindow() {
  Log::SetEcho(false);
  Engine::Instance().Reset();
  Screen::SetSize(1080, 1920);
  Window200 w;
  GameObject* root = CreateUIObject("Window", nullptr);
  root->AddComponent<Canvas>()->sortingLayer = 10;
  root->AddComponent<CanvasScaler>();
  GameObject* panel = CreateUIObject("Panel", root);
  panel->GetComponent<RectTransform>()->Stretch();
  panel->AddComponent<RectMask2D>();
  for (int i = 0; i < 40; ++i) {
    GameObject* row = CreateUIObject("Row" + std::to_string(i), panel);
    auto* rt = row->GetComponent<RectTransform>();
    rt->SetAnchors({0, 1}, {1, 1});
    rt->pivot({0.5f, 1});
    rt->sizeDelta({-40, 44});
    // Rows are 44 high at a pitch of 47, leaving a gap of 3. Row 0 starts at -20 and row 39 at -20
    // - 39 * 47 = -1853, so the last row ends at -1897, within the 1920 screen height.
    rt->anchoredPosition({0, -20.0f - i * 47});
    row->AddComponent<Image>()->color = {0.15f, 0.2f, 0.3f, 1};
    GameObject* label = CreateUIObject("Label", row);
    label->GetComponent<RectTransform>()->SetAnchors({0, 0}, {0.5f, 1});
    label->GetComponent<RectTransform>()->sizeDelta({0, 0});
    auto* t = label->AddComponent<Text>();
    t->text("Row <color=#FFD54A>" + std::to_string(i) + "</color> 你好 สวัสดี");
    t->fontSize = 30;
    t->alignment = TextAnchor::MiddleLeft;
    GameObject* btn = CreateUIObject("Btn", row);
    btn->GetComponent<RectTransform>()->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    btn->GetComponent<RectTransform>()->sizeDelta({160, 40});
    btn->AddComponent<Image>();
    btn->AddComponent<Button>();
    GameObject* fill = CreateUIObject("Fill", row);
    fill->GetComponent<RectTransform>()->SetAnchors({0.65f, 0.3f}, {0.85f, 0.7f});
    fill->GetComponent<RectTransform>()->sizeDelta({0, 0});
    auto* img = fill->AddComponent<Image>();
    img->type = Image::Type::Filled;
    // Odd rows fill radially and even rows horizontally, while the amount cycles from 0.0 to 0.9.
    // Row 13, for example, is radial at 0.3.
    img->fillMethod = i % 2 ? Image::FillMethod::Radial360 : Image::FillMethod::Horizontal;
    img->fillAmount((i % 10) / 10.0f);
    GameObject* value = CreateUIObject("Value", row);
    value->GetComponent<RectTransform>()->SetAnchors({0.85f, 0}, {1, 1});
    value->GetComponent<RectTransform>()->sizeDelta({0, 0});
    auto* v = value->AddComponent<Text>();
    v->text(std::to_string(i * 10));
    v->alignment = TextAnchor::MiddleRight;
    w.values.push_back(v);
    w.widgets += 5;
  }
  // One frame runs here so that first-frame work stays outside the timed loops.
  Engine::Instance().Step(1.0 / 60);
  return w;
}

void BM_Layout200(benchmark::State& state) {
  Window200 w = BuildWindow();
  bool tall = false;
  for (auto _ : state) {
    // A new screen shape moves every anchor reference: a full relayout.
    tall = !tall;
    // The window was built at 1920 and the flag flips before use, so the first pass already
    // changes the height, to 2340, and each later pass changes it again.
    Screen::SetSize(1080, tall ? 2340 : 1920);
    Canvas::ForceUpdateCanvases();
  }
  state.counters["widgets"] = w.widgets;
  Engine::Instance().Reset();
}
BENCHMARK(BM_Layout200);

void BM_DrawList200(benchmark::State& state) {
  Window200 w = BuildWindow();
  // One list serves every pass, so storage it keeps between builds is not charged to each pass.
  // The "commands" counter reads it after the last build.
  DrawList dl;
  for (auto _ : state) {
    BuildDrawList(dl);
    benchmark::DoNotOptimize(dl.commands.data());
  }
  state.counters["widgets"] = w.widgets;
  state.counters["commands"] = static_cast<double>(dl.commands.size());
  Engine::Instance().Reset();
}
BENCHMARK(BM_DrawList200);

void BM_DrawList200_AllTextsChange(benchmark::State& state) {
  Window200 w = BuildWindow();
  DrawList dl;
  int n = 0;
  for (auto _ : state) {
    ++n;
    // The counter rises each pass, so no value text is ever set to the string it already holds;
    // setting an equal string could let the relayout be skipped.
    for (Text* t : w.values) t->text(std::to_string(n));
    BuildDrawList(dl);
    benchmark::DoNotOptimize(dl.commands.data());
  }
  Engine::Instance().Reset();
}
BENCHMARK(BM_DrawList200_AllTextsChange);

void BM_Raycast200(benchmark::State& state) {
  BuildWindow();
  auto& es = EventSystem::Current();
  float y = 0;
  for (auto _ : state) {
    // Steps down the middle column of the 1080 wide screen: 37, 74, ... 1887, 1924, then back to
    // 0. The points therefore fall on rows, on gaps and once just past the 1920 edge.
    y = y > 1900 ? 0 : y + 37;
    benchmark::DoNotOptimize(es.RaycastTop({540, y}));
  }
  Engine::Instance().Reset();
}
BENCHMARK(BM_Raycast200);

void BM_InstantiateSampleWindow(benchmark::State& state) {
  Log::SetEcho(false);
  Engine::Instance().Reset();
  RegisterSampleWindow();
  for (auto _ : state) {
    GameObject* w = Templates::Instantiate("UI/SampleWindow");
    benchmark::DoNotOptimize(w);
    // Destroying the window inside the loop keeps the scene from growing with the iteration count,
    // so the measured time covers creation and destruction together.
    if (w) DestroyImmediate(w);
  }
  Engine::Instance().Reset();
}
BENCHMARK(BM_InstantiateSampleWindow);

}  // namespace
