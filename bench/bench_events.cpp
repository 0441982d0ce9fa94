/*
 * Times an int event's broadcast with no handler and with ten, then a subscribe and release as one
 * pair.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "ui/fevent.h"

using orvia::uiframework::Callback;
using orvia::uiframework::FEvent;
using orvia::uiframework::IRelease;

namespace {

struct Counter {
  void OnValue(int v) { sum += v; }
  long sum = 0;
};

void BM_BroadcastNoListeners(benchmark::State& state) {
  FEvent<int> ev;
  for (auto _ : state) {
    ev.BroadCastEvent(1);
    // The broadcast yields no result to keep, so this barrier makes the compiler assume memory is
    // read and written each pass.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BroadcastNoListeners);

void BM_BroadcastTenListeners(benchmark::State& state) {
  FEvent<int> ev;
  // Sized up front because handlers are given the elements' addresses, which growth would
  // invalidate.
  std::vector<Counter> counters(10);
  for (auto& c : counters) ev.AddEventHandler(&c, &Counter::OnValue);
  for (auto _ : state) {
    ev.BroadCastEvent(1);
    benchmark::DoNotOptimize(counters.data());
  }
}
BENCHMARK(BM_BroadcastTenListeners);

void BM_SubscribeAndRelease(benchmark::State& state) {
  FEvent<int> ev;
  Counter c;
  for (auto _ : state) {
    std::shared_ptr<IRelease> token = ev.Subscribe(&c, &Counter::OnValue);
    token->Release();
  }
}
BENCHMARK(BM_SubscribeAndRelease);

}  // namespace
