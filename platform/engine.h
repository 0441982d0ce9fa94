#pragma once
// The frame loop. One frame:
//   pending Starts → fixed steps (0.02 s of scaled time each, accumulated so
//   that fixed time never runs ahead of frame time) → Update → routines and
//   tweens (Update hooks) → LateUpdate → EndOfFrame hooks → deferred
//   destruction.
// Time is read from an injectable clock, or given explicitly to Step().
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "platform/clock.h"

namespace engine {

enum class FramePhase {
  BeforeFixedUpdate,  // at the start of each fixed step (physics syncs here)
  FixedUpdate,  // after the components' FixedUpdate, once per fixed step
  Update,       // after the components' Update: routines resume, tweens advance
  LateUpdate,   // after the components' LateUpdate
  EndOfFrame,   // after everything, before destruction (end-of-frame waits, drawing)
};

class Time {
 public:
  // Inside a fixed step deltaTime/time answer the fixed values, as engines do.
  static float deltaTime();
  static float unscaledDeltaTime();
  static float time();
  static float unscaledTime();
  static float fixedDeltaTime();
  static float fixedTime();
  static float timeScale();
  static void timeScale(float scale);
  static int64_t frameCount();
  static bool inFixedTimeStep();
  static double timeAsDouble();
  static double unscaledTimeAsDouble();
  // Longest frame counted toward scaled time, so a stall cannot start a burst
  // of hundreds of fixed steps.
  static constexpr double kMaximumDeltaTime = 1.0 / 3.0;
  static constexpr double kFixedDeltaTime = 0.02;
};

class Engine {
 public:
  static Engine& Instance();

  // Runs one frame lasting `unscaledSeconds`.
  void Step(double unscaledSeconds);
  // Runs one frame whose length is read from the clock (0 on the first tick).
  void Tick();
  // Runs `frames` frames of `dt` each.
  void Run(int frames, double dt = 1.0 / 60.0);
  // Advances at least `seconds` of unscaled time in frames of `dt`.
  void Advance(double seconds, double dt = 1.0 / 60.0);

  void SetClock(Clock* clock);  // not owned; null restores the steady clock

  // Hooks let the other engine facilities join the loop without the loop
  // knowing them. Reset hooks run from Reset().
  int AddHook(FramePhase phase, std::function<void()> fn);
  void RemoveHook(int id);
  int AddResetHook(std::function<void()> fn);

  // Empties the scene at once and restarts time; hooks stay registered and
  // their reset hooks run. Tests call it between cases.
  void Reset();

  bool inFrame() const { return inFrame_; }

 private:
  Engine();
  void RunHooks(FramePhase phase);

  struct Hook {
    FramePhase phase;
    std::function<void()> fn;
  };
  std::map<int, Hook> hooks_;
  // Per phase, the ids of its hooks in the order they run (by id), made
  // again after hooks are added or removed: a frame runs its phases
  // without walking every hook of every phase.
  static constexpr int kPhases = 5;
  std::vector<int> phaseIds_[kPhases];
  uint64_t hooksVersion_ = 1, phaseIdsAt_[kPhases] = {};
  std::map<int, std::function<void()>> resetHooks_;
  int nextHook_ = 1;
  Clock* clock_ = nullptr;
  SteadyClock steady_;
  bool hasLastTick_ = false;
  double lastTick_ = 0;
  bool inFrame_ = false;
};

}  // namespace engine
