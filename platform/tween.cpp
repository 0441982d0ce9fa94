// The tween runner: ownership, handles, timing, loops, sequences and control.
#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/tween_core.h"

namespace engine::tween_detail {

// A failing callback is logged and play goes on, as for the other hooks the
// game gives the engine.
void Invoke(const Callback& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    Log::Error(std::string("Tween callback failed: ") + e.what());
  } catch (...) {
    Log::Error("Tween callback failed");
  }
}

namespace {

// Owns every tween. Killed tweens stay in `all_` (inert) until no tween code is
// on the stack, so a callback can never pull the tween it runs from under us;
// then they are destroyed, and leave a null slot until such slots are a good
// part of `all_` (one dies for every block hit: closing up after each would
// move every later tween).
class Runner {
 public:
  static Runner& Get() {
    static Runner* runner = new Runner();  // lives for the process, like the engine
    return *runner;
  }

  // Depth counter for "tween code running"; the outermost exit purges.
  class Busy {
   public:
    Busy() : r_(Get()) { ++r_.busy_; }
    ~Busy() {
      if (--r_.busy_ == 0) r_.Purge();
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

   private:
    Runner& r_;
  };

  Core* Find(TweenId id) const {
    if (id.gen == 0 || id.slot >= slots_.size()) return nullptr;
    const Slot& s = slots_[id.slot];
    return s.gen == id.gen ? s.core : nullptr;
  }

  TweenId Add(std::unique_ptr<Core> core) {
    uint32_t slot;
    if (!free_.empty()) {
      slot = free_.back();
      free_.pop_back();
    } else {
      slot = static_cast<uint32_t>(slots_.size());
      slots_.push_back({nullptr, 1});
    }
    slots_[slot].core = core.get();
    core->id = {slot, slots_[slot].gen};
    core->index = all_.size();
    TweenId id = core->id;
    all_.push_back(std::move(core));
    return id;
  }

  std::vector<std::unique_ptr<Core>>& all() { return all_; }

  // Marks `t` (and everything nested in it) dead; OnKill runs for each when
  // `notify`.
  void Kill(Core& t, bool notify) {
    if (t.killed) return;
    Busy busy;
    std::vector<Core*>& doomed = killScratch_;
    size_t first = doomed.size();
    MarkTree(t, doomed);
    size_t last = doomed.size();
    if (notify) {
      for (size_t i = first; i < last; ++i) Fire(*doomed[i], Event::Kill);
    }
    doomed.resize(first);
  }

  void Fire(Core& t, Event e) {
    auto i = static_cast<size_t>(e);
    if (!t.callbacks[i]) return;
    Busy busy;
    ++t.firing[i];
    Invoke(t.callbacks[i]);
    if (--t.firing[i] == 0 && t.hasPending[i]) {
      t.hasPending[i] = false;
      t.callbacks[i] = std::move(t.pendingCallbacks[i]);
      t.pendingCallbacks[i] = nullptr;
    }
  }

  void SetCallback(Core& t, Event e, Callback fn) {
    auto i = static_cast<size_t>(e);
    if (t.firing[i] > 0) {  // replacing the function that is running would destroy it mid-call
      t.pendingCallbacks[i] = std::move(fn);
      t.hasPending[i] = true;
    } else {
      t.callbacks[i] = std::move(fn);
    }
  }

  void Update(double dt, double udt);
  static bool FrozenLook(const Core& t);
  static bool Silent(const Core& t);
  bool looksFrozen_ = false;

  // Engine::Reset: everything goes, without callbacks (their objects are gone).
  void Clear() {
    for (auto& c : all_) {
      if (!c || c->killed) continue;
      c->killed = true;
      c->epoch++;
      Release(*c);
      dead_.push_back(c.get());
    }
    defaultEase_ = Ease::OutQuad;
    defaultAutoKill_ = true;
    looksFrozen_ = false;
    if (busy_ == 0) Purge();
  }

  Ease defaultEase_ = Ease::OutQuad;
  bool defaultAutoKill_ = true;

 private:
  Runner() {
    Engine& en = Engine::Instance();
    en.AddHook(FramePhase::Update, [this] { Update(Time::deltaTime(), Time::unscaledDeltaTime()); });
    en.AddResetHook([this] { Clear(); });
  }

  struct Slot {
    Core* core;
    uint32_t gen;
  };

  void Release(Core& t) {
    Slot& s = slots_[t.id.slot];
    if (s.core != &t) return;
    s.core = nullptr;
    if (++s.gen == 0) s.gen = 1;
    free_.push_back(t.id.slot);
  }

  void MarkTree(Core& t, std::vector<Core*>& out) {
    if (t.killed) return;
    t.killed = true;
    t.epoch++;
    Release(t);
    dead_.push_back(&t);
    out.push_back(&t);
    if (t.IsSequence())
      for (auto& item : static_cast<SequenceCore&>(t).items)
        if (item.tween) MarkTree(*item.tween, out);
  }

  void Purge() {
    while (!dead_.empty()) {
      ++busy_;  // destructors of captured state may call back into us
      std::vector<Core*>& dead = deadScratch_;
      dead.swap(dead_);
      // Destroyed in the order they are kept, as a sweep through all_ would.
      std::sort(dead.begin(), dead.end(), [](const Core* a, const Core* b) { return a->index < b->index; });
      for (Core* c : dead) grave_.push_back(std::move(all_[c->index]));
      holes_ += dead.size();
      dead.clear();
      grave_.clear();
      --busy_;
    }
    if (holes_ == 0 || holes_ * 4 < all_.size()) return;
    size_t w = 0;
    for (size_t r = 0; r < all_.size(); ++r) {
      if (!all_[r]) continue;
      if (w != r) all_[w] = std::move(all_[r]);
      all_[w]->index = w;
      ++w;
    }
    all_.resize(w);
    holes_ = 0;
  }

  std::vector<std::unique_ptr<Core>> all_;
  std::vector<std::unique_ptr<Core>> grave_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
  std::vector<Core*> killScratch_;
  std::vector<Core*> dead_;  // killed, not yet destroyed
  std::vector<Core*> deadScratch_;
  size_t holes_ = 0;         // null slots in all_
  int busy_ = 0;
  bool inPass_ = false;
};

Runner& R() { return Runner::Get(); }

// Fires the end of a cycle: the kind's own action, then OnStepComplete.
bool CycleDone(Core& t, bool own, uint64_t epoch) {
  t.CycleEnd();
  if (t.killed || t.epoch != epoch) return false;
  if (own) R().Fire(t, Event::StepComplete);
  return !t.killed && t.epoch == epoch;
}

}  // namespace

// Moves `t` to `T` seconds into its cycles (delay excluded). `own`: the tween's
// own callbacks run; `inner`: nested tweens' and sequence callbacks run.
// Answers false when a callback killed or restarted the tween meanwhile.
bool Goto(Core& t, double T, bool own, bool inner) {
  Runner::Busy busy;
  // A newer move of the same tween (from one of its callbacks) overtakes this one.
  const uint64_t epoch = ++t.epoch;
  auto overtaken = [&] { return t.killed || t.epoch != epoch; };
  // A nested tween whose object is gone is skipped; its sequence goes on
  // (a top-level one has been killed before getting here).
  if (!t.OwnTargetAlive()) return true;
  if (!t.startupDone) {
    // Cycles shorter than the time tolerance would loop thousands of times a
    // frame; they count as instant.
    if (t.duration < kEps) t.duration = 0;
    t.startupDone = true;
    t.Startup();
    if (overtaken()) return false;
  }
  if (!t.startFired) {
    t.startFired = true;
    if (own) R().Fire(t, Event::Start);
    if (overtaken()) return false;
  }
  const double dur = t.duration;
  const int loops = t.EffectiveLoops();
  const bool finite = loops >= 0;
  if (finite) T = std::min(T, dur * loops);
  T = std::max(T, 0.0);

  if (dur > 0 && T < t.Total() - kEps) {  // backwards: a yoyo-ing or rewinding parent sequence
    int k = static_cast<int>(std::floor((T + kEps) / dur));
    double rem = T - k * dur;
    if (k > 0 && rem <= kEps) {
      t.loop = k - 1;
      t.pos = dur;
      t.atLoopEnd = true;
    } else {
      t.loop = k;
      t.pos = std::max(0.0, rem);
      t.atLoopEnd = false;
    }
    t.completedLoops = t.atLoopEnd ? t.loop + 1 : t.loop;
    t.complete = false;
    t.Apply(t.loop, t.Frac(), inner);
    if (overtaken()) return false;
    if (own) R().Fire(t, Event::Update);
    return !overtaken();
  }

  bool stepPending = false;
  for (;;) {
    if (t.atLoopEnd) {
      bool last = finite && t.loop + 1 >= loops;
      bool more = dur > 0 ? T > (t.loop + 1) * dur + kEps : !last;
      if (last || !more) break;
      if (stepPending) {
        stepPending = false;
        if (!CycleDone(t, own, epoch)) return false;
      }
      ++t.loop;
      t.pos = 0;
      t.atLoopEnd = false;
      t.EnterLoop();
      if (overtaken()) return false;
    }
    double target = T - t.loop * dur;
    bool reachesEnd = dur <= 0 || target >= dur - kEps;
    t.pos = reachesEnd ? dur : std::max(0.0, target);
    t.atLoopEnd = reachesEnd;
    t.Apply(t.loop, t.Frac(), inner);
    if (overtaken()) return false;
    if (!reachesEnd) break;
    t.completedLoops = t.loop + 1;
    stepPending = true;
  }
  if (own) R().Fire(t, Event::Update);
  if (overtaken()) return false;
  if (stepPending && !CycleDone(t, own, epoch)) return false;
  if (finite && t.atLoopEnd && t.loop + 1 >= loops && !t.complete) {
    t.complete = true;
    if (own) R().Fire(t, Event::Complete);
    if (overtaken()) return false;
    if (!t.parent && t.autoKill) R().Kill(t, true);
  }
  return !overtaken();
}

namespace {

// Back to time 0 of the first cycle, start values shown, no callbacks.
void Rewind(Core& t) {
  t.epoch++;
  t.loop = 0;
  t.pos = 0;
  t.atLoopEnd = false;
  t.completedLoops = 0;
  t.complete = false;
  if (t.startupDone) t.Apply(0, 0, false);
  t.Rewound();
}

void Advance(Core& t, double d) {
  t.everRun = true;
  if (!t.delayDone) {
    t.delayElapsed += d;
    if (t.delayElapsed < t.delay - kEps) return;
    d = std::max(0.0, t.delayElapsed - t.delay);
    t.delayElapsed = t.delay;
    t.delayDone = true;
  }
  Goto(t, t.Total() + d, true, true);
}

}  // namespace

void Runner::Update(double dt, double udt) {
  if (inPass_) return;  // a callback stepping the loop again must not advance tweens twice
  inPass_ = true;
  struct PassEnd {
    bool& flag;
    ~PassEnd() { flag = false; }
  } passEnd{inPass_};
  Busy busy;
  size_t n = all_.size();  // tweens made during the pass start next time
  for (size_t i = 0; i < n; ++i) {
    Core* t = all_[i].get();
    if (!t || t->killed || t->parent) continue;
    if (!t->TargetsAlive()) {
      Kill(*t, true);
      continue;
    }
    if (!t->playing || t->complete) continue;
    if (looksFrozen_ && FrozenLook(*t)) continue;
    double d = t->unscaled ? udt : dt;
    if (d > 0) Advance(*t, d);
  }
}

// A look that may stand still while looks are frozen: endless and silent, so
// standing still changes nothing but its own value.
bool Runner::FrozenLook(const Core& t) {
  if (!t.look || t.loops >= 0) return false;
  return Silent(t);
}

bool Runner::Silent(const Core& t) {
  for (const Callback& c : t.callbacks)
    if (c) return false;
  if (!t.IsSequence()) return true;
  for (const SequenceCore::Item& item : static_cast<const SequenceCore&>(t).items)
    if (item.callback || (item.tween && !Silent(*item.tween))) return false;
  return true;
}

// ---------------------------------------------------------------- sequences

void SequenceCore::Apply(int cycle, double frac, bool inner) {
  double to = 0;
  if (duration > 0) to = duration * std::clamp(EaseAt(Directed(cycle, frac)), 0.0, 1.0);
  Run(to, inner);
}

void SequenceCore::EnterLoop() {
  if (loopType == LoopType::Yoyo) return;  // the next cycle plays back from here
  Run(0, false);
  atCycleStart = true;
}

bool SequenceCore::TargetsAlive() const {
  if (hasTarget) return Alive(target);
  for (const Item& item : items)
    if (item.tween && !item.tween->TargetsAlive()) return false;
  return true;
}

bool SequenceCore::Targets(const Object* o) const {
  if (hasTarget) return o && target.get() == o;
  for (const Item& item : items)
    if (item.tween && item.tween->Targets(o)) return true;
  return false;
}

void SequenceCore::Run(double to, bool inner) {
  Runner::Busy busy;
  const uint64_t ep = epoch;
  auto overtaken = [&] { return killed || epoch != ep; };
  const double from = timeline;
  if (to > from || atCycleStart) {
    const bool includeStart = atCycleStart;
    atCycleStart = false;
    timeline = to;
    for (size_t i = 0; i < items.size(); ++i) {
      Item& item = items[i];
      if (!item.tween) {
        if (inner && item.at <= to + kEps && (includeStart || item.at > from + kEps)) {
          Invoke(item.callback);
          if (overtaken()) return;
        }
        continue;
      }
      Core& c = *item.tween;
      if (item.at > to + kEps) continue;
      double full = c.Full();
      double local = std::clamp(to - item.at, 0.0, full);
      bool done = c.complete && local >= full - kEps;
      bool unchanged = c.startupDone && std::abs(local - c.Total()) < 1e-12 && (c.complete || local < full - kEps);
      if (done || unchanged) continue;
      Goto(c, local, inner, inner);
      if (overtaken()) return;
    }
  } else if (to < from) {
    timeline = to;
    for (size_t i = items.size(); i-- > 0;) {
      Item& item = items[i];
      if (!item.tween) {
        if (inner && item.at >= to - kEps && item.at < from - kEps) {
          Invoke(item.callback);
          if (overtaken()) return;
        }
        continue;
      }
      Core& c = *item.tween;
      if (!c.startupDone) continue;  // never reached: nothing to undo
      double local = std::clamp(to - item.at, 0.0, c.Full());
      bool atStart = local <= kEps;
      if (std::abs(local - c.Total()) < 1e-12 && !(atStart && (c.complete || c.atLoopEnd))) continue;
      if (atStart && (!inner || c.duration <= 0)) {
        // Back before its start: start values, and no cycle left to play
        // backwards (a 0 s tween has none).
        Rewind(c);
        if (inner) R().Fire(c, Event::Update);
      } else {
        Goto(c, local, inner, inner);
      }
      if (overtaken()) return;
    }
  }
}

// ---------------------------------------------------------------- registry

TweenId Register(std::unique_ptr<Core> core) { return R().Add(std::move(core)); }
Ease DefaultEase() { return R().defaultEase_; }
bool DefaultAutoKill() { return R().defaultAutoKill_; }

namespace {

Core* Live(TweenId id) { return R().Find(id); }

// Control calls act on top-level tweens only: a nested one follows its sequence.
Core* Controllable(TweenId id, const char* what) {
  Core* t = Live(id);
  if (t && t->parent) {
    Log::Warning(std::string("Tween: ") + what + " ignored on a tween nested in a sequence");
    return nullptr;
  }
  return t;
}

// Settings that shape the timeline are frozen once it has started or is nested;
// those that decide the start value also once it has been read.
Core* Configurable(TweenId id, const char* what, bool readsStart = false) {
  Core* t = Live(id);
  if (t && (t->parent || t->everRun || (readsStart && t->startupDone))) {
    Log::Warning(std::string("Tween: ") + what + " ignored on a tween that has started or is nested");
    return nullptr;
  }
  return t;
}

void CompleteTween(Core& t, bool withCallbacks) {
  if (t.killed || t.complete || t.completing || t.EffectiveLoops() < 0) return;
  Runner::Busy busy;
  if (!t.TargetsAlive()) {
    R().Kill(t, true);
    return;
  }
  t.everRun = true;
  t.delayDone = true;
  t.delayElapsed = t.delay;
  t.completing = true;
  Goto(t, t.Full(), true, withCallbacks);
  t.completing = false;
}

void KillTween(Core& t, bool complete) {
  Runner::Busy busy;
  if (complete) CompleteTween(t, true);
  R().Kill(t, true);
}

void RestartTween(Core& t, bool includeDelay) {
  Runner::Busy busy;
  if (!t.TargetsAlive()) {
    R().Kill(t, true);
    return;
  }
  t.epoch++;
  Rewind(t);
  if (t.killed) return;
  t.playing = true;
  if (includeDelay) {
    t.delayDone = false;
    t.delayElapsed = 0;
  }
}

bool Playing(const Core& t) { return !t.killed && t.playing && !t.complete; }

// Applies `f` to every top-level tween that `match` accepts (tweens made
// meanwhile excepted); answers how many `f` counted.
template <class M, class F>
int ForRoots(M match, F&& f) {
  Runner::Busy busy;
  auto& all = R().all();
  int count = 0;
  size_t n = all.size();
  for (size_t i = 0; i < n; ++i) {
    Core* t = all[i].get();
    if (!t || t->killed || t->parent || !match(*t)) continue;
    if (f(*t)) ++count;
  }
  return count;
}

template <class F>
int ForTargets(const Object* target, F&& f) {
  if (!target) return 0;
  return ForRoots([target](const Core& t) { return t.Targets(target); }, std::forward<F>(f));
}

}  // namespace

void SetEase(TweenId id, Ease ease, float overshoot, float period) {
  if (Core* t = Live(id)) {
    t->ease = ease;
    t->overshoot = overshoot;
    t->period = period;
    t->customEase = nullptr;
  }
}

void SetEaseFunction(TweenId id, EaseFunction fn) {
  if (Core* t = Live(id)) t->customEase = std::move(fn);
}

void SetDelay(TweenId id, float seconds) {
  if (Core* t = Configurable(id, "SetDelay")) t->delay = std::max(0.0f, seconds);
}

void SetLoops(TweenId id, int loops, LoopType type) {
  if (Core* t = Configurable(id, "SetLoops")) {
    t->loops = loops < 0 ? -1 : std::max(1, loops);
    t->loopType = type;
  }
}

void SetUpdate(TweenId id, bool unscaled) {
  if (Core* t = Live(id)) t->unscaled = unscaled;
}

void SetTarget(TweenId id, Ref<Object> target) {
  if (Core* t = Live(id)) {
    // An empty handle may be one whose object is already gone: it counts as a
    // destroyed target, never as "no target".
    t->hasTarget = true;
    t->target = std::move(target);
  }
}

void SetAutoKill(TweenId id, bool on) {
  if (Core* t = Live(id)) t->autoKill = on;
}

void SetLook(TweenId id) {
  if (Core* t = Live(id)) t->look = true;
}

void SetRelative(TweenId id, bool on) {
  if (Core* t = Configurable(id, "SetRelative", true)) t->relative = on;
}

void From(TweenId id, bool relative) {
  Core* t = Configurable(id, "From", true);
  if (!t) return;
  Runner::Busy busy;
  if (!t->TargetsAlive()) {
    R().Kill(*t, true);
    return;
  }
  if (t->ApplyFrom(relative))
    t->startupDone = true;
  else
    Log::Warning("Tween: From is not available for this kind of tween");
}

void SetCallback(TweenId id, Event which, Callback fn) {
  if (Core* t = Live(id)) R().SetCallback(*t, which, std::move(fn));
}

void Complete(TweenId id, bool withCallbacks) {
  if (Core* t = Controllable(id, "Complete")) CompleteTween(*t, withCallbacks);
}

void Kill(TweenId id, bool complete) {
  if (Core* t = Controllable(id, "Kill")) KillTween(*t, complete);
}

void Restart(TweenId id, bool includeDelay) {
  if (Core* t = Controllable(id, "Restart")) RestartTween(*t, includeDelay);
}

void Pause(TweenId id) {
  if (Core* t = Controllable(id, "Pause")) t->playing = false;
}

void Play(TweenId id) {
  if (Core* t = Controllable(id, "Play")) t->playing = true;
}

bool IsActive(TweenId id) { return Live(id) != nullptr; }

bool IsPlaying(TweenId id) {
  Core* t = Live(id);
  if (!t) return false;
  Core* root = t;
  while (root->parent) root = root->parent;
  return Playing(*root) && !t->complete;
}

bool IsComplete(TweenId id) {
  Core* t = Live(id);
  return t && t->complete;
}

bool IsNested(TweenId id) {
  Core* t = Live(id);
  return t && t->parent;
}

float Duration(TweenId id, bool includeLoops) {
  Core* t = Live(id);
  if (!t) return 0;
  return static_cast<float>(includeLoops ? t->Full() : t->duration);
}

float Elapsed(TweenId id, bool includeLoops) {
  Core* t = Live(id);
  if (!t) return 0;
  return static_cast<float>(includeLoops ? t->Total() : t->pos);
}

float Delay(TweenId id) {
  Core* t = Live(id);
  return t ? static_cast<float>(t->delay) : 0;
}

int Loops(TweenId id) {
  Core* t = Live(id);
  return t ? t->loops : 0;
}

int CompletedLoops(TweenId id) {
  Core* t = Live(id);
  return t ? t->completedLoops : 0;
}

Object* Target(TweenId id) {
  Core* t = Live(id);
  return t && t->hasTarget ? t->target.get() : nullptr;
}

void SeqInsert(TweenId seqId, TweenId childId, float at, int mode) {
  Core* s = Live(seqId);
  Core* c = Live(childId);
  if (!s || !s->IsSequence()) {
    if (s) Log::Warning("Tween: only a sequence takes nested tweens");
    return;
  }
  auto& seq = static_cast<SequenceCore&>(*s);
  const char* refusal = nullptr;
  if (!c)
    refusal = "the tween is no longer alive";
  else if (seq.everRun || seq.parent)
    refusal = "the sequence has started or is nested itself";
  else if (c == s)
    refusal = "a sequence cannot hold itself";
  else if (c->parent)
    refusal = "the tween is already nested";
  else if (c->everRun)
    refusal = "the tween has already started";
  if (refusal) {
    Log::Warning(std::string("Tween: cannot add to sequence: ") + refusal);
    return;
  }
  if (c->loops < 0) c->loops = 1;
  const double full = c->Full();
  const double lead = c->delay;
  c->delay = 0;
  c->delayDone = true;
  c->parent = &seq;
  double place;
  switch (mode) {
    case 1: place = seq.lastInsert + lead; break;
    case 2: place = std::max(0.0f, at) + lead; break;
    case 3: {
      double shift = lead + full;
      for (auto& item : seq.items) item.at += shift;
      seq.duration += shift;
      seq.items.insert(seq.items.begin(), {lead, c, nullptr});
      seq.lastInsert = lead;
      return;
    }
    default: place = seq.duration + lead; break;
  }
  seq.items.push_back({place, c, nullptr});
  seq.lastInsert = place;
  seq.duration = std::max(seq.duration, place + full);
}

void SeqInterval(TweenId seqId, float seconds, bool prepend) {
  Core* s = Live(seqId);
  if (!s || !s->IsSequence()) return;
  auto& seq = static_cast<SequenceCore&>(*s);
  if (seq.everRun || seq.parent) {
    Log::Warning("Tween: cannot add to sequence: the sequence has started or is nested itself");
    return;
  }
  double d = std::max(0.0f, seconds);
  if (prepend) {
    for (auto& item : seq.items) item.at += d;
    seq.lastInsert = 0;
  } else {
    seq.lastInsert = seq.duration;
  }
  seq.duration += d;
}

void SeqCallback(TweenId seqId, float at, Callback fn, int mode) {
  Core* s = Live(seqId);
  if (!s || !s->IsSequence() || !fn) return;
  auto& seq = static_cast<SequenceCore&>(*s);
  if (seq.everRun || seq.parent) {
    Log::Warning("Tween: cannot add to sequence: the sequence has started or is nested itself");
    return;
  }
  switch (mode) {
    case 2: {
      double place = std::max(0.0f, at);
      seq.items.push_back({place, nullptr, std::move(fn)});
      seq.duration = std::max(seq.duration, place);
      break;
    }
    case 3: seq.items.insert(seq.items.begin(), {0, nullptr, std::move(fn)}); break;
    default: seq.items.push_back({seq.duration, nullptr, std::move(fn)}); break;
  }
}

}  // namespace engine::tween_detail

namespace engine {

using namespace tween_detail;

engine::Sequence DOTween::Sequence() {
  auto core = std::make_unique<SequenceCore>();
  core->ease = Ease::Linear;
  core->autoKill = DefaultAutoKill();
  return engine::Sequence(Register(std::move(core)));
}

namespace {
class CallCore : public Core {
 public:
  explicit CallCore(std::function<void()> fn) : fn_(std::move(fn)) {}
  void Apply(int, double, bool) override {}
  void CycleEnd() override {
    if (fn_ && OwnTargetAlive()) Invoke(fn_);
  }

 private:
  std::function<void()> fn_;
};
}  // namespace

Tween DOTween::DelayedCall(float delay, std::function<void()> callback, bool ignoreTimeScale) {
  auto core = std::make_unique<CallCore>(std::move(callback));
  core->duration = std::max(0.0f, delay);
  core->ease = Ease::Linear;
  core->unscaled = ignoreTimeScale;
  core->autoKill = DefaultAutoKill();
  return Tween(Register(std::move(core)));
}

int DOTween::KillAll(bool complete) {
  return ForRoots([](const Core&) { return true; },
                  [&](Core& t) {
                    KillTween(t, complete);
                    return true;
                  });
}

int DOTween::Kill(const Object* target, bool complete) {
  return ForTargets(target, [&](Core& t) {
    KillTween(t, complete);
    return true;
  });
}

int DOTween::Complete(const Object* target, bool withCallbacks) {
  return ForTargets(target, [&](Core& t) {
    if (t.complete || t.EffectiveLoops() < 0) return false;
    CompleteTween(t, withCallbacks);
    return true;
  });
}

int DOTween::Pause(const Object* target) {
  return ForTargets(target, [](Core& t) {
    bool was = Playing(t);
    t.playing = false;
    return was;
  });
}

int DOTween::Play(const Object* target) {
  return ForTargets(target, [](Core& t) {
    bool was = t.playing || t.complete;
    t.playing = true;
    return !was;
  });
}

int DOTween::Restart(const Object* target, bool includeDelay) {
  return ForTargets(target, [&](Core& t) {
    RestartTween(t, includeDelay);
    return true;
  });
}

bool DOTween::IsTweening(const Object* target) {
  if (!target) return false;
  for (auto& t : R().all())
    if (t && !t->killed && !t->parent && Playing(*t) && t->Targets(target)) return true;
  return false;
}

int DOTween::PlayingCount() {
  int n = 0;
  for (auto& t : R().all())
    if (t && !t->parent && Playing(*t)) ++n;
  return n;
}

int DOTween::ActiveCount() {
  int n = 0;
  for (auto& t : R().all())
    if (t && !t->killed) ++n;
  return n;
}

void DOTween::ManualUpdate(float deltaTime, float unscaledDeltaTime) { R().Update(deltaTime, unscaledDeltaTime); }
void DOTween::FreezeLooks(bool frozen) { R().looksFrozen_ = frozen; }
bool DOTween::LooksFrozen() { return R().looksFrozen_; }

Ease DOTween::defaultEase() { return R().defaultEase_; }
void DOTween::defaultEase(Ease ease) { R().defaultEase_ = ease; }
bool DOTween::defaultAutoKill() { return R().defaultAutoKill_; }
void DOTween::defaultAutoKill(bool on) { R().defaultAutoKill_ = on; }

}  // namespace engine
