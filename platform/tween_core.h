#pragma once
// Internals of the tween runner shared by tween.cpp (timing, sequences,
// control) and tween_values.cpp (what each kind of tween animates). Not for
// use outside platform/.
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "platform/tween.h"

namespace engine::tween_detail {

// Times this close to a boundary count as reaching it: frame times are floats
// (50 × 0.02f falls short of 1 s by a few ulps).
inline constexpr double kEps = 1e-5;
inline constexpr double kForever = std::numeric_limits<double>::infinity();

inline bool Alive(const Ref<Object>& r) {
  const Object* o = r.get();
  return o && !o->destroyPending();
}

class SequenceCore;

// One tween: settings, play state and the value it animates (subclasses).
class Core {
 public:
  virtual ~Core() = default;

  // Settings.
  double duration = 0;
  double delay = 0;
  int loops = 1;  // -1: forever
  LoopType loopType = LoopType::Restart;
  Ease ease = Ease::OutQuad;
  float overshoot = kEaseDefault, period = kEaseDefault;
  EaseFunction customEase;
  bool unscaled = false;
  bool autoKill = true;
  bool relative = false;
  bool hasTarget = false;
  bool look = false;  // SetLook: only the picture reads what it animates
  Ref<Object> target;
  std::array<Callback, 5> callbacks;  // indexed by Event

  // State.
  TweenId id;
  size_t index = 0;  // where the runner keeps it, among every tween
  SequenceCore* parent = nullptr;
  bool killed = false;
  bool playing = true;  // false while paused
  bool complete = false;
  bool startupDone = false;  // start values read
  bool startFired = false;
  bool delayDone = false;
  bool everRun = false;    // advanced at least once (so it can no longer be nested)
  bool atLoopEnd = false;  // the current cycle reached its end
  bool completing = false;  // inside Complete(): a second Complete() from a callback waits for it
  double delayElapsed = 0;
  int loop = 0;     // current cycle
  double pos = 0;   // time within the current cycle, 0..duration
  int completedLoops = 0;
  uint64_t epoch = 0;  // bumped by kill/restart so that running work can tell it was overtaken
  std::array<int, 5> firing{};            // callbacks running now, per Event
  std::array<Callback, 5> pendingCallbacks;  // replacements set while running
  std::array<bool, 5> hasPending{};

  virtual bool IsSequence() const { return false; }
  // Reads the start value (and whatever depends on it).
  virtual void Startup() {}
  // Shows the value at `frac` (0..1) of cycle `cycle`; `inner` lets nested
  // callbacks run.
  virtual void Apply(int cycle, double frac, bool inner) = 0;
  // A new cycle begins (after the previous one ended).
  virtual void EnterLoop() {}
  // Called at the end of each cycle before OnStepComplete.
  virtual void CycleEnd() {}
  // Back at time 0 with start values shown.
  virtual void Rewound() {}
  // From(): false when this kind of tween has no From.
  virtual bool ApplyFrom(bool /*relative*/) { return false; }
  virtual bool TargetsAlive() const { return !hasTarget || Alive(target); }
  virtual bool Targets(const Object* o) const { return hasTarget && o && target.get() == o; }

  bool OwnTargetAlive() const { return !hasTarget || Alive(target); }
  int EffectiveLoops() const { return loops < 0 && duration <= 0 ? 1 : loops; }
  double Full() const {
    int l = EffectiveLoops();
    return l < 0 ? kForever : duration * l;
  }
  double Total() const { return loop * duration + pos; }
  double Frac() const { return duration > 0 ? pos / duration : (atLoopEnd ? 1.0 : 0.0); }
  // Progress 0..1 within the cycle after yoyo mirroring.
  double Directed(int cycle, double frac) const {
    return loopType == LoopType::Yoyo && cycle % 2 == 1 ? 1 - frac : frac;
  }
  double EaseAt(double x) const {
    return customEase ? customEase(static_cast<float>(x))
                      : EaseValue(ease, static_cast<float>(x), overshoot, period);
  }
};

class SequenceCore : public Core {
 public:
  struct Item {
    double at;
    Core* tween;        // null for a callback
    Callback callback;
  };
  std::vector<Item> items;
  double lastInsert = 0;
  double timeline = 0;  // sequence time currently shown
  bool atCycleStart = true;

  bool IsSequence() const override { return true; }
  void Apply(int cycle, double frac, bool inner) override;
  void EnterLoop() override;
  void Rewound() override { atCycleStart = true; }
  bool TargetsAlive() const override;
  bool Targets(const Object* o) const override;
  // Moves the timeline to `to`, driving nested tweens and callbacks.
  void Run(double to, bool inner);
};

// Runs a user callback; an exception it throws is logged, not propagated.
void Invoke(const Callback& fn);

// Registers a new tween with the runner (hooking the runner into the frame
// loop on first use) and answers its handle id.
TweenId Register(std::unique_ptr<Core> core);
Ease DefaultEase();
bool DefaultAutoKill();

}  // namespace engine::tween_detail
