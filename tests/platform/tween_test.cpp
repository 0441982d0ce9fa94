/*
 * Plays tweens and sequences through the real engine loop and compares the values they write,
 * frame by frame, with numbers worked out by hand. A test builds tweens over local floats or scene
 * objects, steps the engine by a fixed time, then checks the samples and a log of callbacks
 * stamped with their frame number. The engine, its clock and the tween list are process-wide, so
 * the fixture resets them around a test. Beyond plain timing, the tests pin down how tweens die,
 * restart, nest and react to calls made from inside their own callbacks.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/tween.h"

using namespace engine;

namespace {

// Frames of 0.25 s keep every expected number exact in binary.
constexpr double kDt = 0.25;

// Steps the engine and records what happened. Callbacks made by Note keep a pointer to the
// fixture, so they may run only while the test object lives; the Reset in TearDown drops the
// tweens that hold them.
class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    Engine::Instance().Reset();
  }
  void TearDown() override { Engine::Instance().Reset(); }

  static void Frames(int n, double dt = kDt) { Engine::Instance().Run(n, dt); }

  // Runs `n` frames and reads `probe` after each.
  template <class F>
  static std::vector<float> Sample(int n, F probe) {
    // The probe is read after the whole frame, so entry i holds the value once i + 1 frames have
    // run.
    std::vector<float> out;
    for (int i = 0; i < n; ++i) {
      Frames(1);
      out.push_back(probe());
    }
    return out;
  }

  // A linear float tween of `x` from its value to `to`.
  static Tween Linear(float& x, float to, float duration) {
    // Captures x by reference, so x must outlive every frame in which the tween still plays. The
    // ease is set explicitly, which keeps the expected numbers independent of the default ease; a
    // later SetEase replaces it.
    return DOTween::To([&x] { return x; }, [&x](float v) { x = v; }, to, duration).SetEase(Ease::Linear);
  }

  std::vector<std::string> log;
  // Returns a callback that appends the text and the current frame number: Note("start") run in
  // the second frame after a reset logs "start@2". The text is captured by value because the
  // callback outlives this call.
  auto Note(std::string what) {
    return [this, what] { log.push_back(what + "@" + std::to_string(Time::frameCount())); };
  }
};

using Floats = std::vector<float>;
using Strings = std::vector<std::string>;

TEST_F(TweenTest, DelayedOutQuadMoveStartsWhereTheObjectIsWhenTheDelayEnds) {
  GameObject* go = GameObject::Create("mover");
  Tween t = DOMove(go->transform(), Vec3{10, 4, 0}, 1.0f)
                .SetDelay(0.5f)
                .SetEase(Ease::OutQuad)
                .OnStart(Note("start"))
                .OnComplete(Note("complete"));
  Frames(1);
  EXPECT_EQ(go->transform().position(), (Vec3{0, 0, 0}));
  go->transform().position({2, 0, 0});  // moved during the delay
  // The 0.5 s delay uses up frames 1 and 2 exactly, so the move starts in frame 2 with no time
  // left and the first sample still reads 2. The start value is read only then, which is why the 2
  // set during the delay counts. One second more ends it in frame 6.
  auto x = Sample(5, [&] { return go->transform().position().x; });
  // 2 + 8 × OutQuad(0, 0.25, 0.5, 0.75, 1) = 2 + 8 × (0, 0.4375, 0.75, 0.9375, 1)
  EXPECT_EQ(x, (Floats{2, 5.5f, 8, 9.5f, 10}));
  EXPECT_EQ(go->transform().position().y, 4.0f);
  EXPECT_EQ(log, (Strings{"start@2", "complete@6"}));
  EXPECT_FALSE(t.IsActive());
}

// Holds only if tweens are advanced after component updates within a frame: the tween made in
// Update already shows 0.25 when that first frame ends.
TEST_F(TweenTest, TweenMadeInAComponentUpdateMovesInThatFrame) {
  struct Starter : Component {
    float x = 0;
    bool made = false;
    void Update() override {
      if (made) return;
      made = true;
      // The setter writes through this, so SetTarget ties the tween to the component's life;
      // otherwise it would write into freed memory after the Destroy below.
      DOTween::To([this] { return x; }, [this](float v) { x = v; }, 1.0f, 1).SetEase(Ease::Linear).SetTarget(this);
    }
  };
  Starter* s = GameObject::Create("starter")->AddComponent<Starter>();
  Frames(1);
  EXPECT_EQ(s->x, 0.25f);
  Destroy(s->gameObject());
  Frames(2);  // the tween died with its component instead of writing into it
  EXPECT_EQ(DOTween::ActiveCount(), 0);
}

TEST_F(TweenTest, TimeLeftOverFromTheDelayGoesToTheTween) {
  float x = 0;
  Linear(x, 1, 1).SetDelay(0.375f);
  // The delay ends in the middle of frame 2: 0.5 s have passed, 0.375 belong to the delay, and the
  // remaining 0.125 move x at once. Dropping the rest would leave x at 0 for that frame.
  EXPECT_EQ(Sample(3, [&] { return x; }), (Floats{0, 0.125f, 0.375f}));
}

// 1/60 has no exact binary form, so sixty added steps may land slightly beside 1. The tween must
// still finish in frame 60, neither one early nor one late, and end on exactly 1.
TEST_F(TweenTest, SixtyFramesOfOneSixtiethEndAOneSecondTween) {
  float x = 0;
  int completes = 0;
  Linear(x, 1, 1).OnComplete([&] { ++completes; });
  Frames(59, 1.0 / 60);
  EXPECT_EQ(completes, 0);
  EXPECT_LT(x, 1);
  Frames(1, 1.0 / 60);
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(x, 1.0f);
}

// One row of the loop table. The length of expected also decides how many frames are run, so it
// must cover all loops: 3 loops of 1 s need 12 entries.
struct LoopCase {
  const char* name;
  LoopType type;
  int loops;
  Ease ease;
  Floats expected;  // after each 0.25 s frame of a 1 s tween 0 → 1
};

TEST_F(TweenTest, LoopsPlayEveryCycleTheirWay) {
  const LoopCase cases[] = {
      {"yoyo", LoopType::Yoyo, 3, Ease::Linear, {.25f, .5f, .75f, 1, .75f, .5f, .25f, 0, .25f, .5f, .75f, 1}},
      {"restart", LoopType::Restart, 2, Ease::Linear, {.25f, .5f, .75f, 1, .25f, .5f, .75f, 1}},
      {"incremental", LoopType::Incremental, 2, Ease::Linear, {.25f, .5f, .75f, 1, 1.25f, 1.5f, 1.75f, 2}},
      // Backwards the ease is mirrored in time: OutQuad(0.75), (0.5), (0.25), (0).
      {"yoyo out-quad", LoopType::Yoyo, 2, Ease::OutQuad, {.4375f, .75f, .9375f, 1, .9375f, .75f, .4375f, 0}},
  };
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The tween of the previous row refers to an x that has left scope, so it must be dropped
    // before any frame runs.
    Engine::Instance().Reset();
    float x = 0;
    int steps = 0, completes = 0;
    // Incremental adds the whole change again for a further cycle, so the second one runs from 1
    // to 2, while Restart jumps back to 0 and Yoyo runs back to it.
    Tween t = Linear(x, 1, 1).SetEase(c.ease).SetLoops(c.loops, c.type);
    t.OnStepComplete([&] { ++steps; }).OnComplete([&] { ++completes; });
    EXPECT_EQ(Sample(static_cast<int>(c.expected.size()), [&] { return x; }), c.expected);
    EXPECT_EQ(steps, c.loops);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(t.IsActive());
    // Two more frames show that a finished tween no longer writes.
    Frames(2);
    EXPECT_EQ(x, c.expected.back());
  }
}

TEST_F(TweenTest, AFrameLongerThanSeveralCyclesCompletesEachOfThem) {
  float x = 0;
  int steps = 0;
  Linear(x, 1, 0.1f).SetLoops(5).OnStepComplete([&] { ++steps; });
  Frames(1);  // 2.5 cycles
  // 0.25 s over cycles of 0.1 s gives two full cycles and half of a third, so x is near 0.5; the
  // comparison is loose because 0.1f is not exact. After 0.5 s all five cycles are done.
  EXPECT_EQ(steps, 2);
  EXPECT_NEAR(x, 0.5f, 1e-5f);
  Frames(1);
  EXPECT_EQ(steps, 5);
  EXPECT_EQ(x, 1.0f);
}

TEST_F(TweenTest, InfiniteLoopsRunUntilKilledAndNeverComplete) {
  float x = 0;
  int completes = 0, kills = 0;
  Tween t = Linear(x, 1, 1).SetLoops(-1, LoopType::Yoyo);
  t.OnComplete([&] { ++completes; }).OnKill([&] { ++kills; });
  Frames(1000);
  EXPECT_TRUE(t.IsPlaying());
  // 1000 frames of 0.25 s make 250 cycles of 1 s. That count is even, so the yoyo stands at 0
  // again and the next frame reads 0.25.
  EXPECT_EQ(t.CompletedLoops(), 250);
  t.Complete();  // cannot complete: nothing happens
  EXPECT_TRUE(t.IsPlaying());
  Frames(1);
  EXPECT_EQ(x, 0.25f);
  t.Kill();
  EXPECT_FALSE(t.IsActive());
  Frames(3);
  // Kill leaves the value where it was, and the endless tween reports its kill once but never a
  // completion.
  EXPECT_EQ(x, 0.25f);
  EXPECT_EQ(completes, 0);
  EXPECT_EQ(kills, 1);
}

TEST_F(TweenTest, SequenceTimelinePlacesTweensIntervalsAndCallbacks) {
  float a = 0, b = 0, c = 0;
  Sequence s = DOTween::Sequence();
  // The times beside the calls are those before PrependInterval, which moves everything already
  // placed by 0.5. The callback at 0.75 therefore runs at 1.25, in frame 5, and the one after the
  // interval at 2.0, in frame 8, together with the end of the sequence.
  s.Append(Linear(a, 1, 1))                       // 0 .. 1
      .Join(Linear(b, 1, 0.5f).OnComplete(Note("b done")))  // 0 .. 0.5
      .AppendInterval(0.5f)                       // 1 .. 1.5
      .AppendCallback(Note("after interval"))     // 1.5
      .Insert(0.25f, Linear(c, 1, 0.5f))          // 0.25 .. 0.75
      .InsertCallback(0.75f, Note("at 0.75"))
      .PrependInterval(0.5f)                      // everything 0.5 later
      .OnComplete(Note("sequence done"));
  EXPECT_EQ(s.Duration(), 2.0f);
  struct Row {
    float a, b, c;
  };
  // Nine rows for an eight-frame sequence: the last checks that the values stay put after the end.
  std::vector<Row> rows;
  for (int i = 0; i < 9; ++i) {
    Frames(1);
    rows.push_back({a, b, c});
  }
  const Row expected[] = {{0, 0, 0},      {0, 0, 0},   {.25f, .5f, 0}, {.5f, 1, .5f}, {.75f, 1, 1},
                          {1, 1, 1},      {1, 1, 1},   {1, 1, 1},      {1, 1, 1}};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(rows[i].a, expected[i].a) << "frame " << i + 1;
    EXPECT_EQ(rows[i].b, expected[i].b) << "frame " << i + 1;
    EXPECT_EQ(rows[i].c, expected[i].c) << "frame " << i + 1;
  }
  EXPECT_EQ(log, (Strings{"b done@4", "at 0.75@5", "after interval@8", "sequence done@8"}));
  EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenTest, JoinAndPrependFollowTheLastInsertAndTheStart) {
  float a = 0, b = 0, c = 0;
  Sequence s = DOTween::Sequence();
  // Join takes the start of the tween inserted last, 0.5, not the end of the sequence. Prepend
  // then shifts both by the length of c, so they start at 1 and the total is 1.5.
  s.Insert(0.5f, Linear(a, 1, 0.5f)).Join(Linear(b, 1, 0.5f)).Prepend(Linear(c, 1, 0.5f));
  EXPECT_EQ(s.Duration(), 1.5f);
  // The weights put three values into one number: 105.5 in frame 5 means c = 1, b = 0.5 and a =
  // 0.5.
  auto sample = Sample(6, [&] { return a + 10 * b + 100 * c; });
  // c plays 0 .. 0.5; a and b together 1 .. 1.5.
  EXPECT_EQ(sample, (Floats{50, 100, 100, 100, 105.5f, 111}));
}

TEST_F(TweenTest, YoyoSequenceRunsCallbacksWhenPassedEitherWay) {
  float x = 0;
  Sequence s = DOTween::Sequence();
  // The mark at 0.5 is passed at 0.5 s going forward, frame 2, and at 1.5 s coming back, frame 6.
  s.Append(Linear(x, 1, 1)).InsertCallback(0.5f, Note("half")).SetLoops(2, LoopType::Yoyo);
  auto xs = Sample(8, [&] { return x; });
  EXPECT_EQ(xs, (Floats{.25f, .5f, .75f, 1, .75f, .5f, .25f, 0}));
  EXPECT_EQ(log, (Strings{"half@2", "half@6"}));
}

// Both moves write the same x, so the rewind has to undo them last to first: the second puts back
// its start of 5, then the first puts back 0. In the other order the object would be left at 5 and
// frame 9 would not read 1.25.
TEST_F(TweenTest, RestartingSequenceRewindsTweensOnTheSamePropertyInReverse) {
  GameObject* go = GameObject::Create("badge");
  Transform& tr = go->transform();
  Sequence s = DOTween::Sequence();
  s.Append(DOMoveX(tr, 5, 1).SetEase(Ease::Linear))
      .Append(DOMoveX(tr, 0, 1).SetEase(Ease::Linear))
      .AppendCallback(Note("end"))
      .SetLoops(2);
  auto xs = Sample(9, [&] { return tr.position().x; });
  // The second move starts from where the first left the object (5); the
  // second cycle starts again from 0.
  EXPECT_EQ(xs, (Floats{1.25f, 2.5f, 3.75f, 5, 3.75f, 2.5f, 1.25f, 0, 1.25f}));
  EXPECT_EQ(log, (Strings{"end@8"}));
}

TEST_F(TweenTest, RestartingARunningSequenceShowsItsStartAtOnce) {
  GameObject* go = GameObject::Create("icon");
  Transform& tr = go->transform();
  Sequence s = DOTween::Sequence();
  s.Append(DOLocalMoveX(tr, 10, 1).SetEase(Ease::Linear))
      .Append(DOScale(tr, 2, 1).SetEase(Ease::Linear))
      .AppendCallback(Note("end"));
  // 1.5 s in: the move is done and the scale is halfway from 1 to 2, so Restart has two different
  // properties to put back.
  Frames(6);
  EXPECT_EQ(tr.localPosition().x, 10.0f);
  EXPECT_EQ(tr.localScale().x, 1.5f);
  s.Restart();
  // Checked before any frame runs, because Restart itself must write the start values rather than
  // wait for the next update.
  EXPECT_EQ(tr.localPosition().x, 0.0f);
  EXPECT_EQ(tr.localScale().x, 1.0f);
  Frames(1);
  EXPECT_EQ(tr.localPosition().x, 2.5f);
  EXPECT_EQ(tr.localScale().x, 1.0f);
  Frames(7);
  // The full 2 s play again from frame 6, so "end" comes in frame 14, and only once, since the
  // first run was cut short before reaching it.
  EXPECT_EQ(log, (Strings{"end@14"}));
}

TEST_F(TweenTest, NestedEndlessLoopCountsAsOneCycle) {
  float x = 0, y = 0;
  Sequence s = DOTween::Sequence();
  s.Append(Linear(x, 1, 0.5f).SetLoops(-1, LoopType::Yoyo)).Append(Linear(y, 1, 0.5f)).SetLoops(-1);
  // An endless child would push whatever follows it out of reach, so it takes one cycle of 0.5 in
  // the timeline, and y follows from 0.5 to 1. Frame 5 is at 1.25 s, a quarter second into the
  // second cycle, where x is 0.5 and y is back at 0.
  EXPECT_EQ(s.Duration(false), 1.0f);
  Frames(3);
  EXPECT_EQ(x, 1.0f);
  EXPECT_EQ(y, 0.5f);
  Frames(2);  // the sequence itself loops forever
  EXPECT_EQ(x, 0.5f);
  EXPECT_EQ(y, 0.0f);
  EXPECT_TRUE(s.IsPlaying());
}

TEST_F(TweenTest, ScaledTweensFreezeAtTimeScaleZeroUnscaledOnesRun) {
  float scaled = 0, unscaled = 0;
  Linear(scaled, 1, 1);
  Linear(unscaled, 1, 1).SetUpdate(true);
  DOTween::DelayedCall(0.5f, Note("scaled call"));
  DOTween::DelayedCall(0.5f, Note("unscaled call"), true);
  // With the scale at 0 the scaled clock stands still, yet frames still count, so the unscaled
  // call comes in frame 2. At scale 0.5 a frame is worth 0.125 s, so the scaled call needs four
  // more frames and comes in frame 8.
  Time::timeScale(0);
  Frames(4);
  EXPECT_EQ(scaled, 0.0f);
  EXPECT_EQ(unscaled, 1.0f);
  EXPECT_EQ(log, (Strings{"unscaled call@2"}));
  Time::timeScale(0.5f);
  Frames(4);
  EXPECT_EQ(scaled, 0.5f);
  EXPECT_EQ(log, (Strings{"unscaled call@2", "scaled call@8"}));
}

TEST_F(TweenTest, PausedTweenHoldsItsValueAndResumesWhereItStopped) {
  float x = 0;
  Tween t = Linear(x, 1, 1);
  Frames(2);
  t.Pause();
  EXPECT_FALSE(t.IsPlaying());
  // A paused tween stays active but is not counted as playing, and the four frames spent paused
  // are not made up afterwards.
  EXPECT_TRUE(t.IsActive());
  EXPECT_EQ(DOTween::PlayingCount(), 0);
  Frames(4);
  EXPECT_EQ(x, 0.5f);
  t.Play();
  EXPECT_EQ(Sample(2, [&] { return x; }), (Floats{.75f, 1}));
}

TEST_F(TweenTest, CompleteJumpsToTheEndAndKillDoesNot) {
  float a = 0, b = 0, c = 0;
  Tween ta = Linear(a, 1, 1).OnComplete(Note("a complete")).OnKill(Note("a kill"));
  Tween tb = Linear(b, 1, 1).OnComplete(Note("b complete")).OnKill(Note("b kill"));
  Tween tc = Linear(c, 1, 1).SetDelay(5).OnStart(Note("c start")).OnComplete(Note("c complete"));
  Frames(1);
  ta.Complete();
  tb.Kill();
  // Kill(true) completes first. As the tween never left its delay, its start callback runs before
  // the completion, so listeners still see a matching pair.
  tc.Kill(true);  // still in its delay
  EXPECT_EQ(a, 1.0f);
  EXPECT_EQ(b, 0.25f);
  EXPECT_EQ(c, 1.0f);
  EXPECT_EQ(log, (Strings{"a complete@1", "a kill@1", "b kill@1", "c start@1", "c complete@1"}));
  EXPECT_FALSE(ta.IsActive() || tb.IsActive() || tc.IsActive());
  // The handle outlived its tween, so both calls must do nothing: x and the log stay as they were.
  ta.Complete();
  ta.Restart();
  Frames(2);
  EXPECT_EQ(a, 1.0f);
  EXPECT_EQ(log.size(), 5u);
}

TEST_F(TweenTest, KeptTweenRestartsFromItsStartWithItsDelay) {
  float x = 0;
  int completes = 0;
  // Without SetAutoKill(false) the tween would die on completing and the later Restart would have
  // nothing to act on.
  Tween t = Linear(x, 1, 0.5f).SetDelay(0.25f).SetAutoKill(false).OnComplete([&] { ++completes; });
  Frames(3);
  EXPECT_EQ(x, 1.0f);
  EXPECT_TRUE(t.IsActive());
  EXPECT_TRUE(t.IsComplete());
  EXPECT_FALSE(t.IsPlaying());
  t.Restart();
  EXPECT_EQ(x, 0.0f);  // start value shown at once
  EXPECT_EQ(Sample(3, [&] { return x; }), (Floats{0, .5f, 1}));
  EXPECT_EQ(completes, 2);
  // Passing false skips the delay, so the first frame already covers half of the 0.5 s tween; with
  // the delay that frame reads 0, as above.
  t.Restart(false);
  EXPECT_EQ(Sample(1, [&] { return x; }), (Floats{.5f}));
}

TEST_F(TweenTest, CompletingASequenceRunsItsRemainingCallbacksUnlessAskedNotTo) {
  float x = 0, y = 0;
  Sequence s1 = DOTween::Sequence();
  s1.Append(Linear(x, 1, 1)).AppendCallback(Note("s1 cb")).OnComplete(Note("s1 complete"));
  Sequence s2 = DOTween::Sequence();
  s2.Append(Linear(y, 1, 1)).AppendCallback(Note("s2 cb")).OnComplete(Note("s2 complete"));
  Frames(1);
  s1.Complete();
  // The argument suppresses only the callbacks placed in the timeline; OnComplete still runs and y
  // still jumps to its end.
  s2.Complete(false);
  EXPECT_EQ(x, 1.0f);
  EXPECT_EQ(y, 1.0f);
  EXPECT_EQ(log, (Strings{"s1 cb@1", "s1 complete@1", "s2 complete@1"}));
}

TEST_F(TweenTest, DestroyedTargetKillsItsTweensWithoutCompleting) {
  GameObject* go = GameObject::Create("doomed");
  struct Widget : Component {
    float alpha = 1;
  };
  Widget* w = GameObject::Create("widget")->AddComponent<Widget>();
  Tween move = DOMove(go->transform(), Vec3{1, 0, 0}, 1).OnComplete(Note("move complete")).OnKill(Note("move kill"));
  Tween fade = DOTween::To([w] { return w->alpha; }, [w](float a) { w->alpha = a; }, 0.0f, 1)
                   .SetTarget(w)
                   .OnComplete(Note("fade complete"));
  Tween call = DOTween::DelayedCall(0.5f, Note("call")).SetTarget(go);
  // A target explicitly set to an empty reference counts as one that has died, unlike having no
  // target, so this call never fires.
  Tween orphan = DOTween::DelayedCall(0.5f, Note("orphan")).SetTarget(Ref<Object>());
  Frames(1);
  Destroy(go);
  Destroy(w->gameObject());
  Frames(3);
  EXPECT_FALSE(move.IsActive());
  EXPECT_FALSE(fade.IsActive());
  EXPECT_FALSE(call.IsActive());
  EXPECT_FALSE(orphan.IsActive());
  // The delayed call was due in frame 2, the frame in which the dead targets are noticed, so
  // targets must be checked before callbacks run. The move reports its kill there but no
  // completion.
  EXPECT_EQ(log, (Strings{"move kill@2"}));
}

TEST_F(TweenTest, SequenceDiesWithAnyObjectItAnimatesUnlessItHasItsOwnTarget) {
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b");
  GameObject* owner = GameObject::Create("owner");
  Sequence s1 = DOTween::Sequence();
  // With no target of its own, s1 dies as soon as a is destroyed, although its second half
  // animates only b.
  s1.Append(DOMoveX(a->transform(), 1, 0.5f)).Append(DOMoveX(b->transform(), 1, 0.5f)).AppendCallback(Note("s1 end"));
  Sequence s2 = DOTween::Sequence();
  s2.Append(DOMoveX(a->transform(), 1, 0.5f))
      .Append(DOMoveX(b->transform(), 1, 0.5f))
      .AppendCallback(Note("s2 end"))
      .SetTarget(owner);
  // A nested tween reaching straight into its widget: once the widget is gone
  // neither getter nor setter may run (ASan would see the freed memory).
  struct Widget : Component {
    float alpha = 1;
  };
  Widget* w = GameObject::Create("widget")->AddComponent<Widget>();
  Sequence s3 = DOTween::Sequence();
  // The fade fills 0.75 to 1.0 s, long after its widget is destroyed. Its part is skipped but
  // keeps its time, so the callback behind it still comes in frame 4.
  s3.AppendInterval(0.75f)
      .Append(DOTween::To([w] { return w->alpha; }, [w](float v) { w->alpha = v; }, 0.0f, 0.25f).SetTarget(w))
      .AppendCallback(Note("s3 end"))
      .SetTarget(owner);
  Frames(1);
  Destroy(a);
  Destroy(w->gameObject());
  Frames(4);
  EXPECT_FALSE(s1.IsActive());
  EXPECT_EQ(b->transform().position().x, 1.0f);  // s2 went on without a
  EXPECT_EQ(log, (Strings{"s2 end@4", "s3 end@4"}));
}

TEST_F(TweenTest, CallbacksMayKillCompleteAndCreateTweensMidUpdate) {
  float a = 0, b = 0, c = 0, late = 0;
  // Declared before ta because the callback of ta captures it by reference; the handle is filled
  // in below, before any frame runs.
  Tween tb;
  Tween ta = Linear(a, 1, 1).OnUpdate([&] {
    if (a >= 0.5f) tb.Kill();  // b comes later in the same pass
  });
  tb = Linear(b, 1, 1).OnKill(Note("b kill"));
  Tween tc = Linear(c, 1, 1).OnUpdate([&] {
    if (c >= 0.5f) ta.Complete();  // a ran earlier in this pass
  });
  Tween spawner = DOTween::DelayedCall(0.25f, [&] { Linear(late, 1, 1); });
  Frames(1);
  EXPECT_EQ(late, 0.0f);  // made during the pass: starts next frame
  Frames(1);
  // In frame 2, a reaches 0.5 first and kills b before b is updated, so b keeps its value from
  // frame 1. Then c reaches 0.5 and completes a, which jumps to 1.
  EXPECT_EQ(b, 0.25f);
  EXPECT_FALSE(tb.IsActive());
  EXPECT_EQ(a, 1.0f);
  EXPECT_FALSE(ta.IsActive());
  EXPECT_EQ(late, 0.25f);
  EXPECT_EQ(log, (Strings{"b kill@2"}));
  (void)tc;
  (void)spawner;
}

TEST_F(TweenTest, TweenMayCompleteKillRestartOrRewireItselfFromItsCallbacks) {
  float x = 0, y = 0, z = 0;
  int kills = 0, completes = 0, restarts = 0;
  Tween tx;
  tx = Linear(x, 1, 1).OnUpdate([&] {
    if (x >= 0.5f) tx.Complete();
  });
  tx.OnComplete([&] {
    ++completes;
    tx.OnComplete([] {});  // replaces the running callback: must not destroy it mid-call
    tx.Kill();
  });
  // Completion, the Kill inside OnComplete and the automatic kill all meet in one update, yet
  // OnKill must be reported once.
  tx.OnKill([&] { ++kills; });
  Tween ty;
  ty = Linear(y, 1, 0.5f).OnComplete([&] {
    // A Restart made from OnComplete has to win over the automatic kill. The three runs take 2
    // frames each, so 8 frames leave room to see that no fourth begins.
    if (++restarts < 3) ty.Restart();
  });
  Frames(8);
  EXPECT_EQ(x, 1.0f);
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(kills, 1);
  EXPECT_EQ(restarts, 3);  // played three times although auto-killed each end
  EXPECT_FALSE(ty.IsActive());
  // KillAll also removes the tween whose callback is running at that moment.
  Tween tz = Linear(z, 1, 1).OnUpdate([&] { DOTween::KillAll(); });
  Frames(1);
  EXPECT_FALSE(tz.IsActive());
  EXPECT_EQ(DOTween::ActiveCount(), 0);
}

TEST_F(TweenTest, ThrowingCallbackIsLoggedAndPlayGoesOn) {
  LogCapture capture;
  float x = 0, y = 0;
  // The callback throws in both frames; the exception must stop neither its own tween, which still
  // completes, nor the one updated after it.
  Linear(x, 1, 0.5f).OnUpdate([] { throw std::runtime_error("boom"); }).OnComplete(Note("x done"));
  Linear(y, 1, 0.5f).OnComplete(Note("y done"));
  Frames(2);
  EXPECT_EQ(x, 1.0f);
  EXPECT_EQ(y, 1.0f);
  EXPECT_EQ(log, (Strings{"x done@2", "y done@2"}));
  EXPECT_TRUE(capture.Contains("Tween callback failed: boom"));
}

TEST_F(TweenTest, StepInsideTheTweenPassDoesNotAdvanceTweensTwice) {
  float x = 0, y = 0;
  // The nested update is requested while the pass is already running and must be ignored; if it
  // were carried out, x and y would gain 0.25 twice in one frame.
  Linear(x, 1, 1).OnUpdate([] { DOTween::ManualUpdate(0.25f, 0.25f); });
  Linear(y, 1, 1);
  Frames(1);
  EXPECT_EQ(x, 0.25f);
  EXPECT_EQ(y, 0.25f);
}

TEST_F(TweenTest, SequenceCallbackKillingItsSequenceStopsTheRest) {
  float x = 0;
  Sequence s = DOTween::Sequence();
  // The callbacks and the start of the tween all lie at time 0, so they are due in the same frame,
  // and the kill in the middle must stop those behind it.
  s.AppendCallback(Note("first"))
      .AppendCallback([&] { s.Kill(); })
      .AppendCallback(Note("never"))
      .Append(Linear(x, 1, 1));
  Frames(2);
  EXPECT_EQ(log, (Strings{"first@1"}));
  EXPECT_EQ(x, 0.0f);
  EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenTest, StaleHandleNeverReachesTheTweenThatReusedItsSlot) {
  float x = 0, y = 0;
  Tween old = Linear(x, 1, 1);
  old.Kill();
  Tween fresh = Linear(y, 1, 1);
  old.Kill();
  old.Pause();
  // If this reached the new tween it would loop forever, which the check that Loops() is still 1
  // would show.
  old.SetLoops(-1);
  EXPECT_FALSE(old.IsActive());
  EXPECT_FALSE(old == fresh);
  EXPECT_TRUE(fresh.IsPlaying());
  EXPECT_EQ(fresh.Loops(), 1);
  Frames(1);
  EXPECT_EQ(y, 0.25f);
}

TEST_F(TweenTest, NestedTweensFollowTheirSequenceOnly) {
  LogCapture capture;
  float x = 0, y = 0;
  Tween child = Linear(x, 1, 1);
  Sequence s = DOTween::Sequence();
  s.Append(child);
  // Once appended, the child is driven by the sequence, so Kill and Pause through its own handle
  // are refused with a log message and x still moves.
  child.Kill();
  child.Pause();
  EXPECT_TRUE(child.IsActive());
  EXPECT_TRUE(child.IsNested());
  EXPECT_TRUE(capture.ContainsSubstring("nested"));
  Frames(1);
  EXPECT_EQ(x, 0.25f);
  // Only fresh tweens nest, and only into a sequence that has not started.
  Tween started = Linear(y, 1, 1);
  Frames(1);
  Sequence other = DOTween::Sequence();
  other.Append(started);
  EXPECT_FALSE(started.IsNested());
  // The sequence has already run for two frames, so the new tween is turned away and the duration
  // stays 1.
  s.Append(Linear(y, 5, 1));
  EXPECT_EQ(s.Duration(), 1.0f);
  EXPECT_TRUE(capture.ContainsSubstring("cannot add to sequence"));
  // Killing the sequence is what finally ends the child, whose own Kill had no effect.
  s.Kill();
  EXPECT_FALSE(child.IsActive());
}

TEST_F(TweenTest, TargetQueriesAndBulkControl) {
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b");
  Tween a1 = DOMoveX(a->transform(), 1, 1);
  DOScale(a->transform(), 2, 1).OnComplete(Note("a2 complete"));
  DORotate(b->transform(), 90, 1);
  // The move was made from a transform, but its target is the game object, which is why the calls
  // below can select by object.
  EXPECT_EQ(a1.Target(), a);
  EXPECT_EQ(DOTween::PlayingCount(), 3);
  // The bulk calls return how many tweens they acted on: a has a move and a scale, b one rotation.
  EXPECT_EQ(DOTween::Pause(a), 2);
  EXPECT_FALSE(DOTween::IsTweening(a));
  EXPECT_TRUE(DOTween::IsTweening(b));
  EXPECT_EQ(DOTween::Play(a), 2);
  EXPECT_EQ(DOTween::Complete(a), 2);
  EXPECT_EQ(a->transform().localScale(), (Vec3{2, 2, 2}));
  // No frame has been run since the reset, so the callback is stamped with frame 0.
  EXPECT_EQ(log, (Strings{"a2 complete@0"}));
  EXPECT_EQ(DOTween::Kill(b), 1);
  EXPECT_EQ(DOTween::ActiveCount(), 0);
  // A null target matches nothing; it does not stand for every tween.
  EXPECT_EQ(DOTween::Kill(nullptr), 0);
}

TEST_F(TweenTest, EngineResetDropsEveryTweenSilently) {
  float x = 0;
  Tween t = Linear(x, 1, 1).OnKill(Note("kill")).OnComplete(Note("complete"));
  DOTween::defaultEase(Ease::Linear);
  Frames(1);
  // Unlike Kill, a reset runs neither OnKill nor OnComplete. It also restores the default ease
  // changed above.
  Engine::Instance().Reset();
  EXPECT_FALSE(t.IsActive());
  EXPECT_EQ(DOTween::ActiveCount(), 0);
  EXPECT_EQ(DOTween::defaultEase(), Ease::OutQuad);
  EXPECT_TRUE(log.empty());
  Frames(4);
  EXPECT_EQ(x, 0.25f);
}

TEST_F(TweenTest, DelayedCallRepeatsWithLoopsAndCompletesAtOnce) {
  DOTween::DelayedCall(0.5f, Note("tick")).SetLoops(3);
  Tween later = DOTween::DelayedCall(10, Note("forced"));
  Frames(6);
  EXPECT_EQ(log, (Strings{"tick@2", "tick@4", "tick@6"}));
  // Completing a delayed call early runs its callback immediately, here in frame 6 instead of
  // after 10 s.
  later.Complete();
  EXPECT_EQ(log.back(), "forced@6");
  EXPECT_FALSE(later.IsActive());
}


// Tweens dying one by one outside the tween pass (as a block's hit flash is
// completed by the next hit) leave the others updating in the order they
// were made, reachable through their handles, and their captured state is
// let go as soon as they die.
TEST_F(TweenTest, TweensKeepTheirOrderWhileOthersDieOneByOne) {
  std::vector<int> order;
  std::vector<Tween> handles;
  std::vector<int> alive;  // ids of the live ones, in creation order
  // Makes a tween that lasts far longer than the test, so it dies only when told to. After the
  // return, the token is owned by the tween's callback alone, so an expired weak pointer proves
  // the callback was released. Ids are handed out in sequence, so an id is also the index into
  // handles and tokens.
  auto make = [&](int id) {
    auto token = std::make_shared<int>(id);
    handles.push_back(DOTween::To([] { return 0.0f; }, [](float) {}, 1.0f, 1000)
                          .SetEase(Ease::Linear)
                          .OnUpdate([&order, token] { order.push_back(*token); }));
    alive.push_back(id);
    return std::weak_ptr<int>(token);
  };
  std::vector<std::weak_ptr<int>> tokens;
  for (int i = 0; i < 40; ++i) tokens.push_back(make(i));
  int next = 40;
  const int deaths[] = {1, 7, 2, 15, 1, 9};  // enough, by the end, to close the slots up
  for (int round = 0; round < 6; ++round) {
    for (int k = 0; k < deaths[round] && alive.size() > 1; ++k) {
      // Spreads the deaths over the list in a fixed way: in round 1 the first two picks are
      // positions 1 and 6 of the tweens then alive.
      const size_t at = (static_cast<size_t>(k) * 5 + static_cast<size_t>(round)) % alive.size();
      const int id = alive[at];
      // Odd picks die by completing, and the Kill after it then meets a dead handle; even picks
      // are killed directly. Both ways must release the callback at once, not in the next update.
      if (k % 2) handles[static_cast<size_t>(id)].Complete();
      handles[static_cast<size_t>(id)].Kill();
      EXPECT_TRUE(tokens[static_cast<size_t>(id)].expired()) << "round " << round << ", tween " << id;
      alive.erase(alive.begin() + static_cast<long>(at));
    }
    // Newcomers join after the deaths, so a reused place in the tween list must not let them
    // update ahead of older ones.
    for (int k = 0; k < round % 3; ++k) tokens.push_back(make(next++));
    // Cleared after the deaths, so that only the updates of the next frame are compared.
    order.clear();
    Frames(1);
    ASSERT_EQ(order, alive) << "round " << round;
    for (int id : alive) EXPECT_TRUE(handles[static_cast<size_t>(id)].IsActive()) << id;
    EXPECT_EQ(DOTween::ActiveCount(), static_cast<int>(alive.size()));
  }
}

}  // namespace

// While looks are frozen only an endless look without any callback stands
// still; every other tween plays on as usual, and a frozen look goes on from
// where it stood once looks play again.
struct FrozenLookCase {
  const char* name;
  // Used only for a tween outside a sequence; in the nested rows the sequence is marked as the
  // look instead.
  bool look;
  // Ignored for nested rows, where the tween plays once and the sequence supplies the endless
  // loop.
  int loops;
  bool callback;         // an OnStepComplete on the tween itself
  bool inSequence;       // the tween is nested in an endless look sequence
  bool sequenceCallback; // that sequence also holds a callback
  bool standsStill;
};

TEST_F(TweenTest, FrozenLooksStandStillOnlyWhenEndlessAndSilent) {
  const FrozenLookCase cases[] = {
      {"endless look", true, -1, false, false, false, true},
      {"endless tween that is no look", false, -1, false, false, false, false},
      {"look with a few loops", true, 4, false, false, false, false},
      {"endless look with a callback", true, -1, true, false, false, false},
      {"nested in an endless look sequence", false, 1, false, true, false, true},
      {"nested with a callback of its own", false, 1, true, true, false, false},
      {"in a sequence holding a callback", false, 1, false, true, true, false},
  };
  for (const FrozenLookCase& c : cases) {
    SCOPED_TRACE(c.name);
    Engine::Instance().Reset();
    float x = 0;
    int steps = 0;
    Tween t = Linear(x, 1, 1).SetLoops(c.inSequence ? 1 : c.loops, LoopType::Yoyo);
    if (c.callback) t.OnStepComplete([&steps] { ++steps; });
    if (c.inSequence) {
      // The handle goes out of scope at the end of this block while the sequence plays on.
      Sequence s = DOTween::Sequence();
      s.Append(t);
      if (c.sequenceCallback) s.AppendCallback([&steps] { ++steps; });
      s.SetLoops(-1).SetLook();
    } else if (c.look) {
      t.SetLook();
    }
    Frames(1);
    ASSERT_EQ(x, 0.25f);
    DOTween::FreezeLooks(true);
    Frames(2);
    // Two frames pass while frozen: a tween that plays on goes from 0.25 to 0.75, one that stands
    // still keeps 0.25. The next frame then adds 0.25 to either, so the frozen time is not made
    // up.
    EXPECT_EQ(x, c.standsStill ? 0.25f : 0.75f);
    DOTween::FreezeLooks(false);
    Frames(1);
    EXPECT_EQ(x, c.standsStill ? 0.5f : 1.0f);
  }
}

TEST_F(TweenTest, AResetLetsFrozenLooksPlayAgain) {
  // The freeze is a process-wide switch, so without the reset clearing it, it would carry over
  // into whatever plays next.
  DOTween::FreezeLooks(true);
  Engine::Instance().Reset();
  EXPECT_FALSE(DOTween::LooksFrozen());
  float x = 0;
  Linear(x, 1, 1).SetLoops(-1).SetLook();
  Frames(1);
  EXPECT_EQ(x, 0.25f);
}
