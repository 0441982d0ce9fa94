/*
 * Drives the game frame by frame and keeps the time that Time's static functions report. Tick
 * measures the elapsed time from a clock, while Run and Advance supply a fixed one; all of them
 * end in Step, which moves time on, catches up the fixed steps and then runs the scene's updates
 * and the hooks of each phase. Time lives in a single state shared by the whole process, without
 * locks, and Reset puts it back to zero.
 */
#include "platform/engine.h"

#include <algorithm>
#include <cmath>

#include "platform/scene.h"

namespace engine {

namespace {
struct TimeState {
  double time = 0, unscaledTime = 0;
  double deltaTime = 0, unscaledDeltaTime = 0;
  int64_t fixedSteps = 0;  // fixed time = steps * 0.02, exact and drift-free
  float timeScale = 1;
  int64_t frameCount = 0;
  bool inFixed = false;
};
TimeState& T() {
  static TimeState t;
  return t;
}
}  // namespace

// Inside a fixed step the delta and the scaled time come from the fixed timeline, so the same code
// works in either kind of update.
float Time::deltaTime() {
  return static_cast<float>(T().inFixed ? kFixedDeltaTime : T().deltaTime);
}
float Time::unscaledDeltaTime() {
  return static_cast<float>(T().inFixed ? kFixedDeltaTime : T().unscaledDeltaTime);
}
float Time::time() { return static_cast<float>(T().inFixed ? T().fixedSteps * kFixedDeltaTime : T().time); }
double Time::timeAsDouble() { return T().inFixed ? T().fixedSteps * kFixedDeltaTime : T().time; }
float Time::unscaledTime() { return static_cast<float>(T().unscaledTime); }
double Time::unscaledTimeAsDouble() { return T().unscaledTime; }
float Time::fixedDeltaTime() { return static_cast<float>(kFixedDeltaTime); }
float Time::fixedTime() { return static_cast<float>(T().fixedSteps * kFixedDeltaTime); }
float Time::timeScale() { return T().timeScale; }
// Negative scales become 0. At 0, scaled time stands still and no new fixed step falls due, but
// the per-frame updates still run.
void Time::timeScale(float scale) { T().timeScale = std::max(0.0f, scale); }
int64_t Time::frameCount() { return T().frameCount; }
bool Time::inFixedTimeStep() { return T().inFixed; }

// Never deleted, so it stays usable while other statics are destroyed at exit.
Engine& Engine::Instance() {
  static Engine* engine = new Engine();
  return *engine;
}

Engine::Engine() = default;

void Engine::SetClock(Clock* clock) {
  clock_ = clock;
  // Readings of two clocks cannot be compared, so the first Tick after a change has a delta of 0.
  // The clock is held by pointer and must live as long as it is in use; null selects the steady
  // clock.
  hasLastTick_ = false;
}

int Engine::AddHook(FramePhase phase, std::function<void()> fn) {
  int id = nextHook_++;
  hooks_[id] = {phase, std::move(fn)};
  ++hooksVersion_;
  return id;
}

// Both kinds of hook draw ids from one counter, so an id names at most one hook and can be passed
// here whichever kind it is. Only frame hooks have cached lists, so only they change the version.
void Engine::RemoveHook(int id) {
  if (hooks_.erase(id) != 0) ++hooksVersion_;
  resetHooks_.erase(id);
}

int Engine::AddResetHook(std::function<void()> fn) {
  int id = nextHook_++;
  resetHooks_[id] = std::move(fn);
  return id;
}

void Engine::RunHooks(FramePhase phase) {
  const auto p = static_cast<size_t>(phase);
  static_assert(static_cast<size_t>(FramePhase::EndOfFrame) + 1 == kPhases);
  // The phase's id list is rebuilt only when hooks have changed since it was made.
  if (phaseIdsAt_[p] != hooksVersion_) {
    phaseIds_[p].clear();
    for (auto& [id, h] : hooks_)
      if (h.phase == phase) phaseIds_[p].push_back(id);
    phaseIdsAt_[p] = hooksVersion_;
  }
  // The hooks due as the phase begins: one may add or remove hooks (a
  // removed one is skipped, an added one waits for the next pass) or run
  // a frame of its own, which remakes the lists.
  constexpr size_t kInline = 16;
  int inlineIds[kInline];
  std::vector<int> moreIds;
  const std::vector<int>& due = phaseIds_[p];
  const size_t n = due.size();
  int* ids = inlineIds;
  if (n > kInline) {
    moreIds = due;
    ids = moreIds.data();
  } else {
    std::copy(due.begin(), due.end(), inlineIds);
  }
  for (size_t i = 0; i < n; ++i) {
    auto it = hooks_.find(ids[i]);
    if (it != hooks_.end()) it->second.fn();
  }
}

void Engine::Step(double unscaledSeconds) {
  TimeState& t = T();
  Scene& scene = Scene::Current();
  inFrame_ = true;
  unscaledSeconds = std::max(0.0, unscaledSeconds);
  t.frameCount++;
  t.unscaledDeltaTime = unscaledSeconds;
  t.unscaledTime += unscaledSeconds;
  // The cap applies before the scale and only to scaled time; unscaledTime above takes the whole
  // frame.
  t.deltaTime = std::min(unscaledSeconds, Time::kMaximumDeltaTime) * t.timeScale;
  t.time += t.deltaTime;

  scene.RunPendingStarts();

  // The tiny epsilon absorbs rounding of frame times like 1/60 summed up.
  int64_t due = static_cast<int64_t>(std::floor(t.time / Time::kFixedDeltaTime + 1e-7));
  // With steps of 0.02, a time of 0.05 makes 2 steps due; if 1 has already run, one more follows.
  // A short frame may run none.
  while (t.fixedSteps < due) {
    t.fixedSteps++;
    t.inFixed = true;
    RunHooks(FramePhase::BeforeFixedUpdate);
    scene.RunFixedUpdate();
    RunHooks(FramePhase::FixedUpdate);
    // Cleared before the pending starts, so they see frame time again.
    t.inFixed = false;
    scene.RunPendingStarts();
  }

  scene.RunUpdate();
  RunHooks(FramePhase::Update);
  scene.RunPendingStarts();
  scene.RunLateUpdate();
  RunHooks(FramePhase::LateUpdate);
  RunHooks(FramePhase::EndOfFrame);
  // Destroyed objects are processed last, after every phase's hooks have run.
  scene.ProcessDestroyed();
  inFrame_ = false;
}

void Engine::Tick() {
  Clock& c = clock_ ? *clock_ : steady_;
  double now = c.Now();
  double dt = hasLastTick_ ? now - lastTick_ : 0.0;
  lastTick_ = now;
  hasLastTick_ = true;
  Step(dt);
}

void Engine::Run(int frames, double dt) {
  for (int i = 0; i < frames; ++i) Step(dt);
}

void Engine::Advance(double seconds, double dt) {
  // The small margin keeps rounding in the summed time from adding a frame. Frames are whole, so
  // 0.05 seconds at a dt of 0.02 runs 3 and ends at 0.06; dt must be above 0 for the loop to end.
  double target = T().unscaledTime + seconds - 1e-9;
  while (T().unscaledTime < target) Step(dt);
}

void Engine::Reset() {
  Scene::Current().Clear();
  T() = TimeState{};
  hasLastTick_ = false;
  // The ids are copied first because a reset hook may add or remove others; one removed meanwhile
  // is skipped. Frame hooks and the chosen clock outlast a reset.
  std::vector<int> ids;
  for (auto& [id, fn] : resetHooks_) ids.push_back(id);
  for (int id : ids) {
    auto it = resetHooks_.find(id);
    if (it != resetHooks_.end()) it->second();
  }
}

}  // namespace engine
