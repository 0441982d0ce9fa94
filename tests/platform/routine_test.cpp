/*
 * Checks coroutine routines driven by the engine's frame loop: when each kind of wait resumes, and
 * what ends a routine early. StartRoutine runs the body up to its first wait at once, and later
 * parts run only while the test advances the engine with Step or Run. Most tests therefore count
 * frames exactly, through a trace of frame numbers or a counter. Engine, clock and running
 * routines are shared between tests, so the fixture resets the engine before and after each one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/routine.h"
#include "platform/scene.h"

using namespace engine;

namespace {

class RoutineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    // The frame numbers in the traces count from this reset, so the first part of a routine is
    // marked @0.
    Engine::Instance().Reset();
    host = GameObject::Create("host")->AddComponent<Component>();
  }
  void TearDown() override { Engine::Instance().Reset(); }
  Component* host = nullptr;
  // Routines hold this by reference; the reset in TearDown comes before the fixture's members are
  // destroyed.
  std::vector<std::string> trace;
};

// The coroutine keeps only the reference, so the vector must outlive every wait.
Routine Steps(std::vector<std::string>& trace) {
  trace.push_back("a@" + std::to_string(Time::frameCount()));
  co_await WaitNextFrame();
  trace.push_back("b@" + std::to_string(Time::frameCount()));
  co_await WaitNextFrame();
  trace.push_back("c@" + std::to_string(Time::frameCount()));
}

TEST_F(RoutineTest, RunsAtOnceThenOneStepPerFrame) {
  StartRoutine(host, Steps(trace));
  EXPECT_EQ(trace, (std::vector<std::string>{"a@0"}));
  // The first frame reaches b, the second c, and the third finds nothing left to run.
  Engine::Instance().Run(3, 0.016);
  EXPECT_EQ(trace, (std::vector<std::string>{"a@0", "b@1", "c@2"}));
  EXPECT_EQ(RunningRoutineCount(), 0u);
}

Routine Timed(std::vector<double>& at, bool unscaled) {
  if (unscaled)
    co_await WaitForSecondsRealtime(0.1f);
  else
    co_await WaitForSeconds(0.1f);
  // Records unscaled time in both branches, so scaled and real waits are measured against one
  // clock.
  at.push_back(Time::unscaledTimeAsDouble());
}

struct TimedCase {
  bool unscaled;
  float timeScale;
  // A negative value means the routine must not resume within the run.
  double expectedUnscaled;  // when it resumes, in 0.02 s frames
};

// RoutineTest is not parametrised itself; the interface adds GetParam while host and the resets
// are kept.
class RoutineTimeTest : public RoutineTest, public ::testing::WithParamInterface<TimedCase> {};

TEST_P(RoutineTimeTest, SecondsCountTheRightClock) {
  const TimedCase& c = GetParam();
  Time::timeScale(c.timeScale);
  std::vector<double> at;
  StartRoutine(host, Timed(at, c.unscaled));
  // 30 frames of 0.02 s cover 0.6 s. A wait of 0.1 s takes 5 frames at full speed and 10 at half
  // speed, so both fit well inside.
  Engine::Instance().Run(30, 0.02);
  // Set back before the assertions, because a failing ASSERT would leave the test early with the
  // changed scale.
  Time::timeScale(1);
  if (c.expectedUnscaled < 0) {
    EXPECT_TRUE(at.empty());
  } else {
    ASSERT_EQ(at.size(), 1u);
    EXPECT_NEAR(at[0], c.expectedUnscaled, 1e-9);
  }
}

INSTANTIATE_TEST_SUITE_P(Clocks, RoutineTimeTest,
                         ::testing::Values(TimedCase{false, 1.0f, 0.10},   // fifth frame
                                           TimedCase{false, 0.5f, 0.20},   // half speed: twice as long
                                           TimedCase{false, 0.0f, -1},     // paused: never
                                           TimedCase{true, 0.0f, 0.10}));  // real time ignores the pause

Routine EndOfFrame(std::vector<std::string>& trace) {
  co_await WaitEndOfFrame();
  trace.push_back("end@" + std::to_string(Time::frameCount()));
}

struct LateMarker : Component {
  std::vector<std::string>* trace;
  void LateUpdate() override { trace->push_back("late@" + std::to_string(Time::frameCount())); }
};

TEST_F(RoutineTest, EndOfFrameWaitsForLateUpdateOfTheSameFrame) {
  auto* late = host->gameObject()->AddComponent<LateMarker>();
  late->trace = &trace;
  // Starting from Update places the routine's beginning inside frame 1, before that frame's
  // LateUpdate. The done flag keeps later updates from starting another.
  struct Starter : Component {
    std::vector<std::string>* trace;
    bool done = false;
    void Update() override {
      if (done) return;
      done = true;
      StartRoutine(this, EndOfFrame(*trace));
    }
  };
  auto* s = host->gameObject()->AddComponent<Starter>();
  s->trace = &trace;
  Engine::Instance().Step(0.016);
  // Both entries carry frame 1: the wait ends after LateUpdate but does not slip into the next
  // frame.
  EXPECT_EQ(trace, (std::vector<std::string>{"late@1", "end@1"}));
}

Routine Until(bool& flag, int& resumed) {
  co_await WaitUntil([&] { return flag; });
  ++resumed;
}

TEST_F(RoutineTest, UntilResumesOnTheFirstFrameThePredicateHolds) {
  bool flag = false;
  int resumed = 0;
  StartRoutine(host, Until(flag, resumed));
  Engine::Instance().Run(5, 0.016);
  EXPECT_EQ(resumed, 0);
  flag = true;
  Engine::Instance().Step(0.016);
  EXPECT_EQ(resumed, 1);
}

Routine Forever(int& ticks) {
  // Counts before it waits, so starting already gives 1 and each frame adds one: a start and two
  // frames make 3.
  for (;;) {
    ++ticks;
    co_await WaitNextFrame();
  }
}

TEST_F(RoutineTest, StopsWithItsHostAndOnDeactivation) {
  int ticks = 0;
  StartRoutine(host, Forever(ticks));
  Engine::Instance().Run(2, 0.016);
  EXPECT_EQ(ticks, 3);
  Destroy(host->gameObject());
  Engine::Instance().Run(3, 0.016);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(RunningRoutineCount(), 0u);

  int ticks2 = 0;
  GameObject* other = GameObject::Create("other");
  auto* h2 = other->AddComponent<Component>();
  StartRoutine(h2, Forever(ticks2));
  other->SetActive(false);
  Engine::Instance().Run(2, 0.016);
  // Only the tick from the start; deactivation ended the routine before the first frame.
  EXPECT_EQ(ticks2, 1);
  EXPECT_EQ(RunningRoutineCount(), 0u);
}

TEST_F(RoutineTest, StopByHandleAndStopAll) {
  int a = 0, b = 0, c = 0;
  RoutineHandle ha = StartRoutine(host, Forever(a));
  StartRoutine(host, Forever(b));
  RoutineHandle hc = StartRoutine(Forever(c));  // no host
  StopRoutine(ha);
  EXPECT_FALSE(IsRoutineRunning(ha));
  StopRoutine(ha);  // harmless twice
  Engine::Instance().Step(0.016);
  StopAllRoutines(host);
  Engine::Instance().Step(0.016);
  // a ticked only at its start. b got one frame before StopAllRoutines, which gives 2. c has no
  // host, so that call passed it by and it ran in both frames, which gives 3.
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 3);
  EXPECT_TRUE(IsRoutineRunning(hc));
  StopRoutine(hc);
}

// self is a reference because the handle is assigned only after StartRoutine returns. The routine
// reads it after its first wait, when it has been filled in.
Routine SelfStopping(RoutineHandle& self, int& after) {
  co_await WaitNextFrame();
  StopRoutine(self);
  ++after;  // still runs to the next wait, then the frame is gone
  co_await WaitNextFrame();
  ++after;
}

TEST_F(RoutineTest, ARoutineMayStopItself) {
  RoutineHandle self;
  int after = 0;
  self = StartRoutine(host, SelfStopping(self, after));
  Engine::Instance().Run(3, 0.016);
  EXPECT_EQ(after, 1);
  EXPECT_FALSE(IsRoutineRunning(self));
}

Routine Inner(std::vector<std::string>& trace, bool waits) {
  trace.push_back("inner");
  if (waits) co_await WaitNextFrame();
  trace.push_back("inner done@" + std::to_string(Time::frameCount()));
}

Routine Outer(std::vector<std::string>& trace, bool innerWaits) {
  trace.push_back("outer");
  co_await Inner(trace, innerWaits);
  trace.push_back("outer done@" + std::to_string(Time::frameCount()));
}

TEST_F(RoutineTest, AwaitingARoutineWaitsForItsEnd) {
  StartRoutine(host, Outer(trace, true));
  Engine::Instance().Run(2, 0.016);
  // The outer routine goes on in the same frame in which the inner one ends, frame 1, with no
  // extra frame between them.
  EXPECT_EQ(trace, (std::vector<std::string>{"outer", "inner", "inner done@1", "outer done@1"}));
  trace.clear();
  StartRoutine(host, Outer(trace, false));  // inner ends at once
  // The two frames run above leave the count at 2. Nothing waits this time, so the whole chain
  // finishes inside StartRoutine.
  EXPECT_EQ(trace, (std::vector<std::string>{"outer", "inner", "inner done@2", "outer done@2"}));
}

TEST_F(RoutineTest, StoppingTheOuterRoutineStopsTheInnerOne) {
  RoutineHandle h = StartRoutine(host, Outer(trace, true));
  // An awaited routine counts as a running one of its own, so stopping the outer must bring the
  // count from 2 to 0.
  EXPECT_EQ(RunningRoutineCount(), 2u);
  StopRoutine(h);
  EXPECT_EQ(RunningRoutineCount(), 0u);
  Engine::Instance().Run(2, 0.016);
  EXPECT_EQ(trace, (std::vector<std::string>{"outer", "inner"}));
}

Routine Throws() {
  // The wait makes the exception arise while the engine is running frames, not inside
  // StartRoutine.
  co_await WaitNextFrame();
  throw std::runtime_error("boom");
}

TEST_F(RoutineTest, AFailingRoutineIsLoggedAndEnds) {
  LogCapture log;
  StartRoutine(host, Throws());
  Engine::Instance().Run(2, 0.016);
  EXPECT_TRUE(log.Contains("routine failed: boom"));
  EXPECT_EQ(RunningRoutineCount(), 0u);
}

Routine Fixed(int& fixedSteps) {
  for (int i = 0; i < 3; ++i) {
    co_await WaitFixedUpdate();
    ++fixedSteps;
  }
}

TEST_F(RoutineTest, FixedUpdateWaitsFollowFixedSteps) {
  int steps = 0;
  StartRoutine(host, Fixed(steps));
  // Two of the three waits end within this one frame, since each wait takes one fixed step and not
  // one frame.
  Engine::Instance().Step(0.04);  // two fixed steps in one frame
  EXPECT_EQ(steps, 2);
  Engine::Instance().Step(0.01);  // none due
  EXPECT_EQ(steps, 2);
  // 0.01 s was left over from the frame before; together they make the 0.02 s of one more fixed
  // step.
  Engine::Instance().Step(0.01);
  EXPECT_EQ(steps, 3);
}

TEST_F(RoutineTest, AnInactiveHostDoesNotStartTheRoutine) {
  host->gameObject()->SetActive(false);
  int ticks = 0;
  // A handle still comes back, but it names no running routine, and not even the part before the
  // first wait has run.
  RoutineHandle h = StartRoutine(host, Forever(ticks));
  EXPECT_EQ(ticks, 0);
  EXPECT_FALSE(IsRoutineRunning(h));
}

}  // namespace

namespace {

// Awaiting a predicate that owns shared state: the state must live exactly
// as long as someone holds it (compilers have mishandled such temporaries).
Routine HoldsShared(std::shared_ptr<int> flag, std::weak_ptr<int>& watch, int& seen) {
  auto state = std::make_shared<int>(0);
  // Watches the state without owning it, so the test can tell when the last owner is gone.
  watch = state;
  // The predicate holds its own copies of both pointers, next to the local and the parameter in
  // the coroutine frame.
  co_await WaitUntil([state, flag] { return *flag != 0; });
  seen = *state + *flag;
}

TEST_F(RoutineTest, PredicatesMayOwnSharedState) {
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
  GTEST_SKIP() << "GCC 12 destroys co_await temporaries twice; the project builds with clang";
#endif
  auto flag = std::make_shared<int>(0);
  std::weak_ptr<int> watch;
  int seen = -1;
  StartRoutine(host, HoldsShared(flag, watch, seen));
  Engine::Instance().Run(3, 0.016);
  // Three frames of waiting must not release the state, because the suspended routine still holds
  // it.
  EXPECT_FALSE(watch.expired());
  *flag = 2;
  Engine::Instance().Step(0.016);
  EXPECT_EQ(seen, 2);
  // Finishing has destroyed the local and the predicate's copy alike.
  EXPECT_TRUE(watch.expired());
  // Only the test's own pointer is left: a leaked copy would give a higher count.
  EXPECT_EQ(flag.use_count(), 1);
}

}  // namespace
