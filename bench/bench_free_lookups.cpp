// Finding a free object, in the pool and in the map preview, and finding an
// object among its siblings to take it out, at two sizes a hundred times
// apart: the cost per object should stay flat, so each pair ends with the
// ratio large / small (about 1 when the lookup is constant time; a search
// per object would make it about the size ratio).
//   ball pool:   every ball of a volley returned, then taken again
//   map preview: the preview of a map shown again, each cell reused
//   children:    every child of a parent destroyed, first child first
//   re-parent:   every child moved to another parent, first child first
//   teardown:    the scene cleared of many root objects
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "config/config_manager.h"
#include "config/game_config.h"
#include "game/game_setting.h"
#include "game/level_manager.h"
#include "game/pool_manager.h"
#include "game/turn_state.h"
#include "platform/application.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/scene.h"
#include "platform/system_language.h"
#include "screens/chose_level_window.h"
#include "screens/localized_text.h"
#include "screens/map_preview_window.h"
#include "ui/game_ui_manager.h"

namespace {

void Fresh() {
  engine::Log::SetEcho(false);
  engine::Log::SetEnabled(false);
  engine::Engine::Instance().Reset();
  engine::PlayerPrefs::UseMemoryStore();
}

// Seconds per object, the figure the ratios compare.
void PerObject(benchmark::State& state, int64_t objectsPerIteration) {
  state.counters["per_object"] = benchmark::Counter(static_cast<double>(objectsPerIteration),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

void BM_PoolReturnAndTake(benchmark::State& state) {
  Fresh();
  PoolManager& pool = PoolManager::instance();
  pool.SetFactory(PoolType::ball, [] { return engine::GameObject::Create("Ball"); });
  const int64_t balls = state.range(0);
  std::vector<engine::GameObject*> out;
  out.reserve(static_cast<size_t>(balls));
  for (int64_t i = 0; i < balls; ++i) out.push_back(pool.GetObj(PoolType::ball));
  for (auto _ : state) {
    for (engine::GameObject* ball : out) pool.RecyleObj(PoolType::ball, ball);
    for (engine::GameObject*& ball : out) ball = pool.GetObj(PoolType::ball);
    benchmark::DoNotOptimize(out.data());
  }
  PerObject(state, balls);
  pool.SetFactory(PoolType::ball, nullptr);
  Fresh();
}
BENCHMARK(BM_PoolReturnAndTake)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

std::string MapText(int64_t rows) {
  // A block in every other cell, lives shown on some: cells of every kind.
  std::string s = "[header]\nwidth=11\n[layer] type=\n";
  for (int64_t r = 0; r < rows; ++r) s += "1,0,2,0,0,0,0,0,0,0,1,\n";
  s += "[layer]\nname=life\ndata=\n";
  for (int64_t r = 0; r < rows; ++r) s += "3,0,4,0,0,0,0,0,0,0,5,\n";
  return s;
}

void BM_MapPreviewShow(benchmark::State& state) {
  using orvia::uiframework::GameUIManager;
  Fresh();
  engine::Resources::ClearOverrides();
  engine::SystemLanguage::SetProvider([] { return std::string("en_US"); });
  engine::Screen::SetSize(1080, 1920);
  GameSetting::ResetForTests();
  ConfigManager<BrickConfig>::Instance().Reset();
  TurnState::Instance().Reset();
  RegisterSelectionWindows();
  RegisterLabelComponents();
  orvia::uiframework::ResourcesMgr::GetInstance()->SetLoadExtraPath("UI/");
  GameUIManager::GetInstance();
  engine::Engine::Instance().Run(1);
  const int64_t rows = state.range(0);
  constexpr int kLevel = 7;
  engine::Resources::Override(LevelManager::MapPath(kLevel), MapText(rows));
  LevelManager::Instance().currLevel(kLevel);
  if (!LevelManager::Instance().LoadMapData({})) {
    state.SkipWithError("the map did not load");
    return;
  }
  auto w = GameUIManager::GetInstance()->OpenUI<MapPreviewWindow>();  // makes every cell once
  for (auto _ : state) w->ShowCurrMapPreview();
  state.counters["cells"] = static_cast<double>(w->blocksList.size());
  PerObject(state, static_cast<int64_t>(w->blocksList.size()));
  GameUIManager::GetInstance()->CloseUI<MapPreviewWindow>();
  engine::Resources::ClearOverrides();
  Fresh();
}
BENCHMARK(BM_MapPreviewShow)->Arg(200)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_DestroyChildrenFromTheFront(benchmark::State& state) {
  Fresh();
  const int64_t n = state.range(0);
  engine::GameObject* parent = engine::GameObject::Create("Parent");
  std::vector<engine::GameObject*> children(static_cast<size_t>(n));
  for (auto _ : state) {
    state.PauseTiming();
    for (engine::GameObject*& c : children) c = engine::GameObject::Create("Child", parent);
    state.ResumeTiming();
    for (engine::GameObject* c : children) engine::DestroyImmediate(c);
  }
  PerObject(state, n);
  Fresh();
}
BENCHMARK(BM_DestroyChildrenFromTheFront)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ReparentChildrenFromTheFront(benchmark::State& state) {
  Fresh();
  const int64_t n = state.range(0);
  engine::GameObject* from = engine::GameObject::Create("From");
  engine::GameObject* to = engine::GameObject::Create("To");
  std::vector<engine::GameObject*> children;
  for (int64_t i = 0; i < n; ++i) children.push_back(engine::GameObject::Create("Child", from));
  for (auto _ : state) {
    for (engine::GameObject* c : children) c->SetParent(to, false);
    std::swap(from, to);  // the next round moves them back, again first child first
  }
  PerObject(state, n);
  Fresh();
}
BENCHMARK(BM_ReparentChildrenFromTheFront)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_TeardownManyRoots(benchmark::State& state) {
  Fresh();
  const int64_t n = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    for (int64_t i = 0; i < n; ++i) engine::GameObject::Create("Root");
    state.ResumeTiming();
    engine::Scene::Current().Clear();
  }
  PerObject(state, n);
  Fresh();
}
BENCHMARK(BM_TeardownManyRoots)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The console table, then one ratio line per benchmark run at two sizes.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal: the table is read from logs and scripts too.
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // With repetitions, the median stands for the size.
      if (run.error_occurred || (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")) continue;
      auto it = run.counters.find("per_object");
      if (it == run.counters.end()) continue;
      auto& sizes = perObject_[run.run_name.function_name];
      if (sizes.empty() || sizes.back().first != run.run_name.args)
        sizes.push_back({run.run_name.args, it->second.value});
      else
        sizes.back().second = it->second.value;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [name, sizes] : perObject_) {
      if (sizes.size() < 2) continue;
      const auto& small = sizes.front();
      const auto& large = sizes.back();
      std::printf("%s: %.1f ns per object at %s, %.1f ns at %s, ratio %.2f\n", name.c_str(), small.second * 1e9,
                  small.first.c_str(), large.second * 1e9, large.first.c_str(), large.second / small.second);
    }
  }

 private:
  std::map<std::string, std::vector<std::pair<std::string, double>>> perObject_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
