/*
 * Runs coroutines from the engine's frame hooks. Starting a routine hands its handle to one
 * process-wide scheduler, which owns the coroutine frame under an id and resumes it up to its next
 * co_await. Each await_transform only records the wait in the promise; Resume reads it once the
 * coroutine has suspended, and Pass compares it with the current phase to decide when to resume
 * again. When an awaited routine finishes, it resumes its parent directly instead of waiting for
 * another pass.
 */
#include "platform/routine.h"

#include <map>
#include <vector>

#include "platform/engine.h"
#include "platform/log.h"

namespace engine {

namespace {

RoutineWait Wait(RoutineWait::Kind kind, double value = 0) {
  RoutineWait w;
  w.kind = kind;
  w.value = value;
  return w;
}

// hasHost is kept apart from host because a dead host also reads as null; only the flag tells that
// case from a routine started without a host.
struct Entry {
  Routine::Handle handle;
  bool hasHost = false;
  Ref<Component> host;
  int64_t waitFrame = 0;  // frame in which the current wait began
  uint64_t parent = 0;    // routine waiting for this one
  bool running = false;   // inside resume(): may not be destroyed now
  bool stopped = false;   // destroy as soon as it is not running
};

class Scheduler {
 public:
  static Scheduler& Get() {
    static Scheduler* s = new Scheduler();
    return *s;
  }

  uint64_t Start(Component* host, bool hasHost, Routine::Handle h, uint64_t parent) {
    uint64_t id = Create(host, hasHost, h, parent);
    Launch(id);
    return id;
  }

  // Ids start at 1 and are not reused, so 0 can mean "no parent" and the handle of an ended
  // routine finds nothing.
  uint64_t Create(Component* host, bool hasHost, Routine::Handle h, uint64_t parent) {
    uint64_t id = nextId_++;
    Entry& e = entries_[id];
    e.handle = h;
    e.hasHost = hasHost;
    e.host = host;
    e.parent = parent;
    return id;
  }

  // With a dead or inactive host the routine is destroyed before any of its body runs, since it is
  // created suspended.
  void Launch(uint64_t id) {
    auto it = entries_.find(id);
    if (it == entries_.end()) return;
    if (it->second.hasHost && !HostAlive(it->second)) {
      Stop(id);
      return;
    }
    Resume(id);
  }

  void Stop(uint64_t id) {
    auto it = entries_.find(id);
    if (it == entries_.end()) return;
    // Children first: an awaited routine dies with the one waiting on it.
    if (it->second.handle.promise().wait.kind == RoutineWait::Kind::Child) Stop(it->second.handle.promise().wait.child);
    it = entries_.find(id);
    if (it == entries_.end()) return;
    // A routine that stops itself is still on the call stack, so it is only marked; Resume
    // destroys it after control comes back.
    if (it->second.running) {
      it->second.stopped = true;
      return;
    }
    it->second.handle.destroy();
    entries_.erase(it);
  }

  void StopAll(Component* host) {
    // Ids are collected first because Stop erases from the map. One that already went with its
    // parent is simply not found.
    std::vector<uint64_t> ids;
    for (auto& [id, e] : entries_)
      if (e.hasHost && e.host.get() == host) ids.push_back(id);
    for (uint64_t id : ids) Stop(id);
  }

  bool Running(uint64_t id) const { return entries_.count(id) != 0; }
  size_t Count() const { return entries_.size(); }

  void Clear() {
    for (auto& [id, e] : entries_)
      if (!e.running) e.handle.destroy();
    entries_.clear();
  }

  // Works on a snapshot of the ids, so a routine started during the pass is not visited in it, and
  // one stopped meanwhile is skipped. Each id is visited once, so waiting for end of frame again
  // inside that phase lasts until the next frame.
  void Pass(RoutineWait::Kind phase) {
    std::vector<uint64_t> ids;
    ids.reserve(entries_.size());
    for (auto& [id, e] : entries_) ids.push_back(id);
    for (uint64_t id : ids) {
      auto it = entries_.find(id);
      if (it == entries_.end()) continue;
      Entry& e = it->second;
      if (e.hasHost && !HostAlive(e)) {
        Stop(id);
        continue;
      }
      if (Ready(e, phase)) Resume(id);
    }
  }

  void Hook() {
    if (hooked_) return;
    hooked_ = true;
    Engine& en = Engine::Instance();
    en.AddHook(FramePhase::FixedUpdate, [this] { Pass(RoutineWait::Kind::FixedUpdate); });
    en.AddHook(FramePhase::Update, [this] { Pass(RoutineWait::Kind::NextFrame); });
    en.AddHook(FramePhase::EndOfFrame, [this] { Pass(RoutineWait::Kind::EndOfFrame); });
    en.AddResetHook([this] { Clear(); });
  }

 private:
  static bool HostAlive(const Entry& e) {
    Component* c = e.host.get();
    return c && !c->destroyPending() && c->gameObject()->activeInHierarchy();
  }

  static bool Ready(Entry& e, RoutineWait::Kind phase) {
    using K = RoutineWait::Kind;
    RoutineWait& w = e.handle.promise().wait;
    switch (w.kind) {
      case K::EndOfFrame: return phase == K::EndOfFrame;
      case K::FixedUpdate: return phase == K::FixedUpdate;
      case K::Child: return false;  // woken by the child's end
      default: break;
    }
    // The frame test makes even a zero wait last: WaitForSeconds(0) begun in frame 10 resumes in
    // frame 11 at the earliest.
    if (phase != K::NextFrame || Time::frameCount() <= e.waitFrame) return false;
    switch (w.kind) {
      case K::NextFrame: return true;
      // Waits are given in float seconds: a microsecond of slack keeps 0.1f
      // from missing the frame that reaches 0.1 s.
      case K::Seconds: return Time::timeAsDouble() >= w.value - 1e-6;
      case K::UnscaledSeconds: return Time::unscaledTimeAsDouble() >= w.value - 1e-6;
      case K::Until: return w.predicate();
      default: return true;
    }
  }

  void Resume(uint64_t id) {
    auto it = entries_.find(id);
    if (it == entries_.end()) return;
    Routine::Handle h = it->second.handle;
    // Cleared before resuming, so that Stop called from the body does not see the previous wait
    // and its child id.
    h.promise().wait = {};
    it->second.running = true;
    h.resume();
    // Looked up again because the body can stop routines or reset the engine, which may erase this
    // entry.
    it = entries_.find(id);
    if (it == entries_.end()) return;  // cleared from inside
    Entry& e = it->second;
    e.running = false;
    if (e.stopped || h.done()) {
      Finish(id);
      return;
    }
    RoutineWait& w = h.promise().wait;
    e.waitFrame = Time::frameCount();
    using K = RoutineWait::Kind;
    // Turns the duration into a deadline: 0.5 awaited at time 12.0 becomes 12.5, which Ready
    // compares with the clock.
    if (w.kind == K::Seconds) w.value += Time::timeAsDouble();
    if (w.kind == K::UnscaledSeconds) w.value += Time::unscaledTimeAsDouble();
    if (w.kind == K::Child) {
      Routine::Handle child = pendingChild_;
      pendingChild_ = {};
      // The id is known before the child runs: it may end at once and wake us.
      w.child = Create(e.host.get(), e.hasHost, child, id);
      // Must stay the last step: the child may finish inside this call and resume this routine,
      // which can then end and be erased.
      Launch(w.child);
    }
  }

  void Finish(uint64_t id) {
    auto it = entries_.find(id);
    if (it == entries_.end()) return;
    uint64_t parent = it->second.parent;
    bool stopped = it->second.stopped;
    it->second.handle.destroy();
    entries_.erase(it);
    // A stopped routine does not wake its parent; only one that ran to its end does.
    if (stopped) return;
    auto p = entries_.find(parent);
    if (p == entries_.end() || p->second.running) return;
    RoutineWait& w = p->second.handle.promise().wait;
    if (w.kind == RoutineWait::Kind::Child && w.child == id) Resume(parent);
  }

  friend struct Routine::promise_type;
  std::map<uint64_t, Entry> entries_;
  uint64_t nextId_ = 1;
  bool hooked_ = false;
  Routine::Handle pendingChild_{};

 public:
  void SetPendingChild(Routine::Handle h) { pendingChild_ = h; }
};

}  // namespace

// The exception is swallowed after logging, so the coroutine reaches its final suspend point and
// counts as finished. A parent awaiting it carries on.
void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error(std::string("routine failed: ") + e.what());
  } catch (...) {
    Log::Error("routine failed with an unknown error");
  }
}

std::suspend_always Routine::promise_type::await_transform(const WaitNextFrame&) {
  wait = Wait(RoutineWait::Kind::NextFrame);
  return {};
}
std::suspend_always Routine::promise_type::await_transform(const WaitEndOfFrame&) {
  wait = Wait(RoutineWait::Kind::EndOfFrame);
  return {};
}
std::suspend_always Routine::promise_type::await_transform(const WaitFixedUpdate&) {
  wait = Wait(RoutineWait::Kind::FixedUpdate);
  return {};
}
std::suspend_always Routine::promise_type::await_transform(const WaitForSeconds& w) {
  wait = Wait(RoutineWait::Kind::Seconds, w.seconds);
  return {};
}
std::suspend_always Routine::promise_type::await_transform(const WaitForSecondsRealtime& w) {
  wait = Wait(RoutineWait::Kind::UnscaledSeconds, w.seconds);
  return {};
}
std::suspend_always Routine::promise_type::await_transform(const WaitUntil& w) {
  wait = Wait(RoutineWait::Kind::Until);
  wait.predicate = w.predicate;
  return {};
}
std::suspend_always Routine::promise_type::await_transform(const WaitWhile& w) {
  auto p = w.predicate;
  wait = Wait(RoutineWait::Kind::Until);
  wait.predicate = [p] { return !p(); };
  return {};
}
// Ownership passes to the scheduler, but the child does not run yet: Resume creates and launches
// it once the parent has suspended.
std::suspend_always Routine::promise_type::await_transform(Routine&& child) {
  wait = Wait(RoutineWait::Kind::Child);
  Scheduler::Get().SetPendingChild(child.release());
  return {};
}

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (h_) h_.destroy();
    h_ = o.h_;
    o.h_ = {};
  }
  return *this;
}

// Frees only a routine that was never handed over; release() empties h_ when the scheduler takes
// the frame.
Routine::~Routine() {
  if (h_) h_.destroy();
}

// The body runs up to its first wait before this returns, so the returned handle may name a
// routine that has already ended. An empty routine gives id 0.
RoutineHandle StartRoutine(Component* host, Routine routine) {
  if (!routine) return {};
  Scheduler::Get().Hook();
  return {Scheduler::Get().Start(host, host != nullptr, routine.release(), 0)};
}

RoutineHandle StartRoutine(Routine routine) { return StartRoutine(nullptr, std::move(routine)); }

void StopRoutine(RoutineHandle handle) { Scheduler::Get().Stop(handle.id); }
void StopAllRoutines(Component* host) { Scheduler::Get().StopAll(host); }
bool IsRoutineRunning(RoutineHandle handle) { return Scheduler::Get().Running(handle.id); }
size_t RunningRoutineCount() { return Scheduler::Get().Count(); }

}  // namespace engine
