// One tween pass over 1,000 running tweens, and the heap allocations it makes
// (the "allocs_per_pass" counter must stay 0: the pass runs every frame).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/tween.h"

namespace {
std::atomic<long> g_allocations{0};
}

// Counting replacements of the global allocation functions. GCC cannot see
// that new and delete are both malloc/free here and warns about a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace engine;

constexpr int kTweens = 1000;
constexpr float kDt = 1.0f / 60;

void Fresh() {
  Log::SetEcho(false);
  Engine::Instance().Reset();
}

void Measure(benchmark::State& state) {
  for (int i = 0; i < 10; ++i) DOTween::ManualUpdate(kDt, kDt);  // every tween started
  long before = g_allocations.load();
  for (auto _ : state) DOTween::ManualUpdate(kDt, kDt);
  long made = g_allocations.load() - before;
  state.counters["allocs_per_pass"] = static_cast<double>(made) / static_cast<double>(state.iterations());
  state.counters["top_level"] = DOTween::PlayingCount();
  state.SetItemsProcessed(state.iterations() * kTweens);
}

// Moves, scales and rotations on 1,000 objects, looping forever.
void BM_TransformTweens(benchmark::State& state) {
  Fresh();
  for (int i = 0; i < kTweens; ++i) {
    GameObject* go = GameObject::Create("o");
    Transform& t = go->transform();
    float d = 0.5f + 0.001f * static_cast<float>(i);
    switch (i % 3) {
      case 0: DOMove(t, Vec3{5, 3, 0}, d).SetEase(Ease::OutBack).SetLoops(-1, LoopType::Yoyo); break;
      case 1: DOScale(t, 1.2f, d).SetEase(Ease::InOutQuad).SetLoops(-1, LoopType::Yoyo); break;
      default: DOLocalRotate(t, 90, d).SetEase(Ease::Linear).SetLoops(-1, LoopType::Restart); break;
    }
  }
  Measure(state);
  Fresh();
}
BENCHMARK(BM_TransformTweens);

// The same number of tweens nested four to a looping sequence, with callbacks.
void BM_SequencedTweens(benchmark::State& state) {
  Fresh();
  int calls = 0;
  for (int i = 0; i < kTweens / 4; ++i) {
    GameObject* go = GameObject::Create("o");
    Transform& t = go->transform();
    Sequence s = DOTween::Sequence();
    s.Append(DOLocalMoveY(t, 30, 0.1f))
        .Join(DOScale(t, 1.1f, 0.2f))
        .Append(DOLocalRotate(t, -20, 0.05f))
        .AppendCallback([&calls] { ++calls; })
        .Append(DOLocalMoveY(t, 0, 0.1f))
        .SetLoops(-1, LoopType::Yoyo);
  }
  Measure(state);
  benchmark::DoNotOptimize(calls);
  Fresh();
}
BENCHMARK(BM_SequencedTweens);

// Plain float tweens: the cost of the runner itself.
void BM_FloatTweens(benchmark::State& state) {
  Fresh();
  std::vector<float> values(kTweens);
  for (int i = 0; i < kTweens; ++i) {
    float* v = &values[static_cast<size_t>(i)];
    DOTween::To([v] { return *v; }, [v](float x) { *v = x; }, 1.0f, 0.75f).SetLoops(-1, LoopType::Yoyo);
  }
  Measure(state);
  benchmark::DoNotOptimize(values.data());
  Fresh();
}
BENCHMARK(BM_FloatTweens);

}  // namespace
