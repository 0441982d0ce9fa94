#pragma once
// The bookkeeping every engine::Http backend shares: transfers by id while
// they run, the finished ones until the next Poll() runs their callbacks on
// the frame loop, and cancelling (a cancelled transfer's callback never
// runs). The backend moves transfers along and releases what its transport
// holds for them.
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine.h"
#include "platform/http.h"
#include "platform/log.h"

namespace engine {

// Transfer: the backend's record, with `response` and `done`.
template <class Transfer>
class HttpTransfers {
 public:
  uint64_t NextId() { return nextId_++; }

  void Run(uint64_t id, std::unique_ptr<Transfer> t) { running_[id] = std::move(t); }
  void Finish(uint64_t id, std::unique_ptr<Transfer> t) { finished_.emplace_back(id, std::move(t)); }
  // The running transfer `id` taken out of the running ones (null when it is
  // not running: finished or cancelled).
  std::unique_ptr<Transfer> TakeRunning(uint64_t id) {
    auto it = running_.find(id);
    if (it == running_.end()) return nullptr;
    std::unique_ptr<Transfer> t = std::move(it->second);
    running_.erase(it);
    return t;
  }
  Transfer* FindRunning(uint64_t id) const {
    auto it = running_.find(id);
    return it == running_.end() ? nullptr : it->second.get();
  }

  // Drops the transfer wherever it is; `release` is handed a running one
  // before it goes, for the transport's own handle.
  void Cancel(uint64_t id, const std::function<void(Transfer&)>& release) {
    if (std::unique_ptr<Transfer> t = TakeRunning(id)) release(*t);
    for (auto f = finished_.begin(); f != finished_.end(); ++f)
      if (f->first == id) {
        finished_.erase(f);
        break;
      }
  }

  // Runs the callbacks of the finished transfers. Callbacks may start or
  // cancel transfers: they are handed a settled list.
  void RunCallbacks() {
    auto done = std::move(finished_);
    finished_.clear();
    for (auto& [id, t] : done) {
      if (!t->done) continue;
      try {
        t->done(t->response);
      } catch (const std::exception& e) {
        Log::Error(std::string("http callback failed: ") + e.what());
      }
    }
  }

  bool AnyRunning() const { return !running_.empty(); }
  size_t InFlight() const { return running_.size() + finished_.size(); }

  // The first time: Http::Poll() on every frame's update, and at an engine
  // reset `release` for each running transfer, then all of them dropped and
  // `afterReset` (the transport's own fresh start).
  void HookOnce(std::function<void(Transfer&)> release, std::function<void()> afterReset = {}) {
    if (hooked_) return;
    hooked_ = true;
    Engine::Instance().AddHook(FramePhase::Update, [] { Http::Poll(); });
    Engine::Instance().AddResetHook([this, release = std::move(release), afterReset = std::move(afterReset)] {
      for (auto& [id, t] : running_) release(*t);
      running_.clear();
      finished_.clear();
      if (afterReset) afterReset();
    });
  }

 private:
  std::map<uint64_t, std::unique_ptr<Transfer>> running_;
  std::vector<std::pair<uint64_t, std::unique_ptr<Transfer>>> finished_;
  uint64_t nextId_ = 1;
  bool hooked_ = false;
};

}  // namespace engine
