// The level map while it scrolls: one frame of the real ChoseLevelWindow
// (1,240 levels) with its content moved as a fling moves it, headless.
// The draw list is built as the renderer would. Each step crosses row boundaries, so items are recycled and re-bound.
#include <benchmark/benchmark.h>

#include "platform/application.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/ui/draw_list.h"
#include "screens/chose_level_window.h"
#include "screens/localized_text.h"
#include "screens/player_data_manager.h"
#include "ui/game_ui_manager.h"

namespace {

void BM_LevelMapScrollFrame(benchmark::State& state) {
  engine::Log::SetEcho(false);
  engine::Engine::Instance().Reset();
  engine::PlayerPrefs::UseMemoryStore();
  engine::Screen::SetSize(1080, 1920);
  RegisterSelectionWindows();
  RegisterLabelComponents();
  using orvia::uiframework::GameUIManager;
  orvia::uiframework::ResourcesMgr::GetInstance()->SetLoadExtraPath("UI/");
  GameUIManager::GetInstance();
  engine::Engine::Instance().Run(1);
  PlayerDataManager::Instance().PlayerMaxLevel(1200);
  auto w = GameUIManager::GetInstance()->OpenUI<ChoseLevelWindow>();
  engine::Engine::Instance().Run(3);
  engine::ScrollRect* scroll = w->choseLevelCtrl->LevelListScrollRect;
  engine::RectTransform* content = scroll->content.get();
  float top = -1240 / 5 * 220.0f + 1400, y = content->anchoredPosition().y, step = 90;
  engine::DrawList drawList;
  for (auto _ : state) {
    y += step;
    if (y > 0 || y < top) step = -step;
    content->anchoredPosition({content->anchoredPosition().x, y});
    scroll->onValueChanged.Invoke({0, 0});
    engine::Engine::Instance().Run(1);
    engine::BuildDrawList(drawList);  // what the renderer would draw
    benchmark::DoNotOptimize(drawList);
  }
  state.counters["items"] = static_cast<double>(ListPool::Instance().LiveItemCount());
}
BENCHMARK(BM_LevelMapScrollFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
