/*
 * Drives the engine's objects through whole frames and compares what happened with exact lists of
 * callbacks, counts and handles. Recorder components write "name:Callback" strings through g_calls
 * into the running fixture's vector, so one list shows the order across several objects. Time
 * passes when a test calls Step, Run or Tick, which makes the number of fixed steps and the moment
 * of teardown predictable. Engine, Scene and Time are process-wide: the fixture resets the engine
 * before and after a test, and tests that change the time scale, the clock or the hooks put those
 * back themselves.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene.h"

using namespace engine;

namespace {

// Points at the running fixture's list from SetUp to TearDown and is null otherwise, when Add
// drops the call.
std::vector<std::string>* g_calls = nullptr;

// Records every lifecycle callback as "name:Callback".
class Recorder : public Component {
 public:
  explicit Recorder(std::string n) : n_(std::move(n)) {}
  void Awake() override { Add("Awake"); }
  void OnEnable() override { Add("OnEnable"); }
  void Start() override { Add("Start"); }
  void FixedUpdate() override { Add("FixedUpdate"); }
  // Records itself before running the callback, so "a:Update" stands in the list ahead of whatever
  // the callback causes.
  void Update() override {
    Add("Update");
    if (onUpdate) onUpdate();
  }
  void LateUpdate() override { Add("LateUpdate"); }
  void OnDisable() override { Add("OnDisable"); }
  void OnDestroy() override { Add("OnDestroy"); }
  // Empty unless a test sets it. The lambdas stored here capture test locals by reference, so they
  // must not run after the test body has returned.
  std::function<void()> onUpdate;

 private:
  void Add(const char* what) {
    if (g_calls) g_calls->push_back(n_ + ":" + what);
  }
  std::string n_;
};

class SceneTest : public ::testing::Test {
 protected:
  // Resets before g_calls is set, so callbacks from clearing out older objects cannot land in this
  // test's list.
  void SetUp() override {
    Log::SetEcho(false);
    Engine::Instance().Reset();
    g_calls = &calls;
  }
  // The opposite order to SetUp: callbacks made during the reset still find a live list, and the
  // pointer is cleared before the fixture that owns the list goes away.
  void TearDown() override {
    Engine::Instance().Reset();
    g_calls = nullptr;
  }
  std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

TEST_F(SceneTest, LifecycleRunsInEngineOrderAndDestructionWaitsForFrameEnd) {
  GameObject* go = GameObject::Create("a");
  // Awake and OnEnable run inside AddComponent on an active object; Start waits for the next
  // frame.
  go->AddComponent<Recorder>("a");
  EXPECT_EQ(calls, (Calls{"a:Awake", "a:OnEnable"}));
  calls.clear();

  Engine::Instance().Step(0.02);  // exactly one fixed step
  EXPECT_EQ(calls, (Calls{"a:Start", "a:FixedUpdate", "a:Update", "a:LateUpdate"}));
  calls.clear();

  // A Ref does not keep its object alive. It turns false once the object is really gone, which a
  // raw pointer could not show.
  Ref<GameObject> handle(go);
  go->GetComponent<Recorder>()->onUpdate = [&] { Destroy(go); };
  Engine::Instance().Step(0.01);  // no fixed step due yet
  // A doomed object gets no further callbacks this frame, only its teardown.
  EXPECT_EQ(calls, (Calls{"a:Update", "a:OnDisable", "a:OnDestroy"}));
  EXPECT_FALSE(handle);
  EXPECT_EQ(Scene::Current().objectCount(), 0u);
}

TEST_F(SceneTest, DestroyedObjectStaysUsableUntilTheEndOfTheFrame) {
  GameObject* victim = GameObject::Create("victim");
  Ref<GameObject> handle(victim);
  GameObject* killer = GameObject::Create("killer");
  // Starts false, so the test also fails if the callback does not run at all.
  bool sawAlive = false;
  auto* k = killer->AddComponent<Recorder>("k");
  k->onUpdate = [&] {
    Destroy(victim);
    // Read after Destroy, in the same Update: the handle must still hold and the name must still
    // be readable, as the teardown comes at the end of the frame.
    sawAlive = static_cast<bool>(handle) && victim->name() == "victim";
    k->onUpdate = nullptr;
  };
  Engine::Instance().Step(0.016);
  EXPECT_TRUE(sawAlive);
  EXPECT_FALSE(handle);
}

TEST_F(SceneTest, InactiveObjectWakesOnlyWhenActivated) {
  GameObject* parent = GameObject::Create("p");
  // Switched off before the child exists, so AddComponent below finds the child inactive in the
  // hierarchy and holds back even Awake. A whole frame does not wake it either.
  parent->SetActive(false);
  GameObject* child = GameObject::Create("c", parent);
  child->AddComponent<Recorder>("c");
  Engine::Instance().Step(0.02);
  EXPECT_TRUE(calls.empty());

  // Waking happens inside SetActive, without a Step, and reaches the child through its parent.
  parent->SetActive(true);
  EXPECT_EQ(calls, (Calls{"c:Awake", "c:OnEnable"}));
  calls.clear();
  parent->SetActive(false);
  parent->SetActive(true);
  EXPECT_EQ(calls, (Calls{"c:OnDisable", "c:OnEnable"}));  // no second Awake
  calls.clear();
  Engine::Instance().Step(0.02);
  // Start was still owed after being switched on, off and on, and comes first in the next frame.
  EXPECT_EQ(calls.front(), "c:Start");
}

TEST_F(SceneTest, DisabledComponentSkipsUpdatesButKeepsItsStart) {
  GameObject* go = GameObject::Create("a");
  auto* r = go->AddComponent<Recorder>("a");
  // Disabled after Awake but before a frame has run, so its Start is still owed.
  r->enabled(false);
  // Drops what creation and disabling recorded; from here an empty list means the frame left the
  // component alone.
  calls.clear();
  Engine::Instance().Step(0.02);
  EXPECT_TRUE(calls.empty());
  r->enabled(true);
  Engine::Instance().Step(0.02);
  // OnEnable comes from enabled(true) itself, and the rest from the Step after it. Awake is absent
  // because it ran at creation.
  EXPECT_EQ(calls, (Calls{"a:OnEnable", "a:Start", "a:FixedUpdate", "a:Update", "a:LateUpdate"}));
}

TEST_F(SceneTest, DestroyingAParentDestroysChildrenAndTheirHandles) {
  GameObject* parent = GameObject::Create("p");
  GameObject* child = GameObject::Create("c", parent);
  auto* rc = child->AddComponent<Recorder>("c");
  // One handle to the component and one to its object. Neither is passed to Destroy; both must die
  // because the parent does.
  Ref<Recorder> comp(rc);
  Ref<GameObject> childHandle(child);
  Destroy(parent);
  EXPECT_TRUE(childHandle);  // still this frame
  // A frame of zero length has no fixed step but still reaches the end of the frame, where
  // destruction is carried out.
  Engine::Instance().Step(0.0);
  EXPECT_FALSE(childHandle);
  EXPECT_FALSE(comp);
  EXPECT_EQ(calls.back(), "c:OnDestroy");
}

TEST_F(SceneTest, DestroyingOneComponentLeavesTheObject) {
  GameObject* go = GameObject::Create("a");
  auto* r = go->AddComponent<Recorder>("a");
  Ref<Recorder> handle(r);
  Destroy(r);
  EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);  // pending ones are not found
  Engine::Instance().Step(0.0);
  EXPECT_FALSE(handle);
  // The object outlives its component and is still found by name.
  EXPECT_EQ(Scene::Current().Find("a"), go);
}

// One run of equal frames: frame is the length of each in seconds and frames their number. The
// expected count is the scaled time divided by the 0.02 s fixed step, rounded down: 3 frames of
// 1/60 s make 0.05 s, which is 2.5 steps, so 2. The full-second cases land right on a step
// boundary, so rounding in the summed frame times must not lose the 50th step.
struct FixedCase {
  double frame;
  int frames;
  float timeScale;
  int expectedSteps;
};

// Takes over SceneTest's reset and call list and adds the FixedCase parameter.
class FixedStepTest : public SceneTest, public ::testing::WithParamInterface<FixedCase> {};

TEST_P(FixedStepTest, FixedStepsFollowScaledTime) {
  const FixedCase& c = GetParam();
  Time::timeScale(c.timeScale);
  GameObject::Create("a")->AddComponent<Recorder>("a");
  Engine::Instance().Run(c.frames, c.frame);
  // Counts from the calls the component received, so the check covers the whole way from the clock
  // to FixedUpdate.
  int steps = static_cast<int>(std::count(calls.begin(), calls.end(), "a:FixedUpdate"));
  EXPECT_EQ(steps, c.expectedSteps);
  // Fixed time moves on in whole steps and leaves out the remainder: after 2 steps it is 0.04,
  // though 0.05 s have passed.
  EXPECT_NEAR(Time::fixedTime(), c.expectedSteps * 0.02, 1e-5);
  // The scale is global, so it must go back to 1 for later tests. The checks above are EXPECTs,
  // which do not leave the test early, so this line is reached after a mismatch too.
  Time::timeScale(1);
}

INSTANTIATE_TEST_SUITE_P(Frames, FixedStepTest,
                         ::testing::Values(FixedCase{1.0 / 60, 60, 1.0f, 50},   // 1 s at 60 fps
                                           FixedCase{1.0 / 60, 3, 1.0f, 2},     // 0.05 s
                                           FixedCase{1.0 / 30, 30, 1.0f, 50},   // 1 s at 30 fps
                                           FixedCase{1.0 / 60, 60, 0.5f, 25},   // half speed
                                           FixedCase{1.0 / 60, 60, 0.0f, 0},    // paused
                                           FixedCase{1.0, 1, 1.0f, 16}));       // stall capped at 1/3 s

TEST_F(SceneTest, TimeAnswersFixedValuesInsideAFixedStep) {
  // Keeps what deltaTime answers in each of the two callbacks. The -1 start values show up as
  // failures if a callback did not run.
  struct Probe : Component {
    float fixedDelta = -1, frameDelta = -1;
    void FixedUpdate() override { fixedDelta = Time::deltaTime(); }
    void Update() override { frameDelta = Time::deltaTime(); }
  };
  auto* p = GameObject::Create("p")->AddComponent<Probe>();
  Time::timeScale(0.5f);
  // 0.1 s at half speed is 0.05 s of game time. That holds two fixed steps, in which deltaTime
  // answers 0.02, and one Update, in which it answers 0.05; the unscaled values stay at 0.1.
  Engine::Instance().Step(0.1);
  EXPECT_FLOAT_EQ(p->fixedDelta, 0.02f);
  EXPECT_FLOAT_EQ(p->frameDelta, 0.05f);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.1f);
  EXPECT_FLOAT_EQ(Time::time(), 0.05f);
  EXPECT_FLOAT_EQ(Time::unscaledTime(), 0.1f);
  EXPECT_EQ(Time::frameCount(), 1);
  Time::timeScale(1);
}

TEST_F(SceneTest, ManualClockDrivesTick) {
  ManualClock clock;
  Engine::Instance().SetClock(&clock);
  Engine::Instance().Tick();  // first tick has no length
  // Tick measures the time since the tick before, so this 0.25 s becomes the length of the second
  // frame. The first still counts as a frame, hence a frame count of 2.
  clock.Advance(0.25);
  Engine::Instance().Tick();
  EXPECT_FLOAT_EQ(Time::unscaledTime(), 0.25f);
  EXPECT_EQ(Time::frameCount(), 2);
  // The clock is a local of this test, so the engine has to let go of its pointer before the clock
  // goes out of scope.
  Engine::Instance().SetClock(nullptr);
}

TEST_F(SceneTest, HooksRunInTheirPhases) {
  std::vector<std::string> order;
  auto& e = Engine::Instance();
  // Added in an order unlike that of the phases, so the expected list can come only from the
  // phases and not from the order of adding.
  int a = e.AddHook(FramePhase::EndOfFrame, [&] { order.push_back("end"); });
  int b = e.AddHook(FramePhase::Update, [&] { order.push_back("update"); });
  int c = e.AddHook(FramePhase::FixedUpdate, [&] { order.push_back("fixed"); });
  int d = e.AddHook(FramePhase::LateUpdate, [&] { order.push_back("late"); });
  e.Step(0.02);
  for (int id : {a, b, c, d}) e.RemoveHook(id);
  // With the hooks removed this frame must add nothing; a hook left behind would lengthen the list
  // compared below.
  e.Step(0.02);
  EXPECT_EQ(order, (Calls{"fixed", "update", "late", "end"}));
}

// A hook may add or remove hooks while its phase runs: one removed is not
// run (even later in the same pass), one added runs from the next pass on,
// and every pass runs a phase's hooks in the order they were added.
TEST_F(SceneTest, HooksAddedOrRemovedDuringAPhaseTakeEffectAsTheyShould) {
  std::vector<std::string> order;
  auto& e = Engine::Instance();
  // Here 0 means "no hook", so the test relies on AddHook giving ids other than 0.
  int late = 0, added = 0;
  // Captures late by reference, as its id is known only after the third AddHook. Setting it back
  // to 0 limits the swap to the first frame.
  const int first = e.AddHook(FramePhase::Update, [&] {
    order.push_back("first");
    if (late != 0) {
      e.RemoveHook(late);
      late = 0;
      added = e.AddHook(FramePhase::Update, [&] { order.push_back("added"); });
    }
  });
  const int middle = e.AddHook(FramePhase::Update, [&] { order.push_back("middle"); });
  late = e.AddHook(FramePhase::Update, [&] { order.push_back("late"); });
  e.Step(0.02);
  // "late" was removed by a hook earlier in the same pass and does not run; "added" joined during
  // the pass and waits for the next one.
  EXPECT_EQ(order, (Calls{"first", "middle"}));
  order.clear();
  e.Step(0.02);
  EXPECT_EQ(order, (Calls{"first", "middle", "added"}));
  order.clear();
  e.RemoveHook(middle);
  e.Step(0.02);
  // Taking out the middle hook leaves the order of the others as it was.
  EXPECT_EQ(order, (Calls{"first", "added"}));
  for (int id : {first, added}) e.RemoveHook(id);
}

TEST_F(SceneTest, TransformComposesThroughParents) {
  GameObject* parent = GameObject::Create("p");
  parent->transform().localPosition({10, 5});
  parent->transform().localRotation(90);
  parent->transform().localScale({2, 2, 1});
  GameObject* child = GameObject::Create("c", parent);
  child->transform().localPosition({1, 0});
  Vec3 w = child->transform().position();
  EXPECT_NEAR(w.x, 10, 1e-5);
  EXPECT_NEAR(w.y, 7, 1e-5);  // (1,0) scaled to (2,0), turned to (0,2)
  EXPECT_FLOAT_EQ(child->transform().rotation(), 90);

  // Setting the world position solves for the local one: (10,9) less the parent's (10,5) is (0,4),
  // turned back by 90 degrees it is (4,0), and divided by the scale of 2 it is (2,0).
  child->transform().position({10, 9});
  EXPECT_NEAR(child->transform().localPosition().x, 2, 1e-5);
  EXPECT_NEAR(child->transform().localPosition().y, 0, 1e-5);
  // The object's own world position, seen from its own space, is the origin.
  Vec2 back = child->transform().InverseTransformPoint({10, 9});
  EXPECT_NEAR(back.x, 0, 1e-5);
  EXPECT_NEAR(back.y, 0, 1e-5);

  // Depth adds up the chain's z from the top, and a world z set is kept.
  GameObject* top = GameObject::Create("top");
  top->transform().localPosition({0, 0, 0.1f});
  // With false the local values are kept and not recomputed to hold the world place.
  parent->SetParent(top, false);
  parent->transform().localPosition({10, 5, 0.2f});
  child->transform().localPosition({1, 0, 0.3f});
  // Compared exactly, so the brackets matter: float addition depends on its order, and the sum
  // must start with the topmost parent.
  EXPECT_EQ(child->transform().position().z, (0.1f + 0.2f) + 0.3f);
  child->transform().position({3, 4, 1.0f});
  // The local depth is the wanted world depth less the sum of the parents' depths, again bit for
  // bit.
  EXPECT_EQ(child->transform().localPosition().z, 1.0f - (0.1f + 0.2f));
}

TEST_F(SceneTest, ReparentingKeepsTheWorldPlaceAndRefusesCycles) {
  GameObject* a = GameObject::Create("a");
  a->transform().localPosition({3, 4});
  GameObject* b = GameObject::Create("b");
  b->transform().localPosition({1, 1});
  // Without the second argument the world place is kept: b stays at x 1 under a parent at x 3, so
  // its local x becomes -2.
  b->SetParent(a);
  EXPECT_NEAR(b->transform().position().x, 1, 1e-5);
  EXPECT_NEAR(b->transform().localPosition().x, -2, 1e-5);
  // Having gained a parent, b is no longer among the roots.
  EXPECT_EQ(Scene::Current().roots().size(), 1u);

  LogCapture log;
  // b is already a's child, so this would close a loop. The call is refused with a log line and a
  // stays a root.
  a->SetParent(b);
  EXPECT_EQ(a->parent(), nullptr);
  EXPECT_TRUE(log.ContainsSubstring("SetParent refused"));

  // Keeps the local x of -2, which without a parent is also the world x, so here the object does
  // move.
  b->SetParent(nullptr, false);
  EXPECT_FLOAT_EQ(b->transform().position().x, -2);
}

TEST_F(SceneTest, FindingObjectsByNamePathAndType) {
  GameObject* root = GameObject::Create("UIFramework");
  GameObject* mid = GameObject::Create("Panel", root);
  GameObject* leaf = GameObject::Create("Button", mid);
  leaf->AddComponent<Recorder>("btn");
  EXPECT_EQ(Scene::Current().Find("Button"), leaf);
  EXPECT_EQ(Scene::Current().Find("UIFramework/Panel/Button"), leaf);
  // A search from an object starts at its children, so the path leaves out the object's own name,
  // while the scene's path above begins with the root's.
  EXPECT_EQ(root->Find("Panel/Button"), leaf);
  EXPECT_EQ(root->Find("Panel/Nope"), nullptr);
  EXPECT_EQ(Scene::Current().FindObjectOfType<Recorder>(), leaf->GetComponent<Recorder>());
  // Switches off the parent, not the leaf. The type search goes by the state of the whole
  // hierarchy and skips the leaf unless inactive objects are asked for with true.
  mid->SetActive(false);
  EXPECT_EQ(Scene::Current().FindObjectOfType<Recorder>(), nullptr);
  EXPECT_NE(Scene::Current().FindObjectOfType<Recorder>(true), nullptr);
}

TEST_F(SceneTest, LoadSceneKeepsOnlyPersistentObjects) {
  GameObject* keep = GameObject::Create("keep");
  keep->persistent(true);
  GameObject::Create("drop");
  // Works at once: the checks follow without a Step, and "drop" is already gone from the roots.
  Scene::Current().LoadScene();
  ASSERT_EQ(Scene::Current().roots().size(), 1u);
  EXPECT_EQ(Scene::Current().roots()[0].get(), keep);
}

TEST_F(SceneTest, ComponentAddedDuringUpdateStartsBeforeItsFirstUpdate) {
  GameObject* go = GameObject::Create("a");
  auto* r = go->AddComponent<Recorder>("a");
  // Gets a's Start out of the way, so the list below holds just the frame in which b appears.
  Engine::Instance().Step(0.0);
  calls.clear();
  r->onUpdate = [&] {
    go->AddComponent<Recorder>("b");
    r->onUpdate = nullptr;
  };
  Engine::Instance().Step(0.0);
  // b wakes inside a's Update and is started before the late pass, which it joins. It gets no
  // Update in this frame; its first comes in the next.
  EXPECT_EQ(calls, (Calls{"a:Update", "b:Awake", "b:OnEnable", "b:Start", "a:LateUpdate", "b:LateUpdate"}));
}

TEST_F(SceneTest, SiblingOrderCanBeChanged) {
  GameObject* p = GameObject::Create("p");
  GameObject* a = GameObject::Create("a", p);
  GameObject* b = GameObject::Create("b", p);
  // The children go from a, b to b, a. Setting index 0 below turns them back.
  a->SetAsLastSibling();
  EXPECT_EQ(p->GetChild(0), b);
  EXPECT_EQ(a->GetSiblingIndex(), 1);
  a->SetSiblingIndex(0);
  EXPECT_EQ(p->GetChild(0), a);
}

// Children leave their parent (or roots the scene) in many orders, destroyed
// or moved to another parent, with newcomers and moves among siblings in
// between: those left keep their order and each knows its index, and the
// moved ones arrive in the order they were moved.
TEST_F(SceneTest, ChildrenKeepTheirOrderWhateverOrderOthersLeaveIn) {
  // pick names the index of the child that leaves, given how many are left and the step number.
  // The loop calls it with at least one left, so left - 1 and the remainder by left are in range:
  // "spread" with 10 left at step 3 gives 21 % 10 = 1.
  struct Case {
    const char* name;
    size_t (*pick)(size_t left, size_t step);
  };
  const Case cases[] = {
      {"front first", [](size_t, size_t) -> size_t { return 0; }},
      {"back first", [](size_t left, size_t) { return left - 1; }},
      {"middle", [](size_t left, size_t) { return left / 2; }},
      {"ends in turn", [](size_t left, size_t step) { return step % 2 ? 0 : left - 1; }},
      {"spread", [](size_t left, size_t step) { return step * 7 % left; }},
  };
  for (bool roots : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (roots ? ", roots" : ", children"));
      Engine::Instance().Reset();
      // Create with a null parent makes a root, so the same loop covers both kinds of list.
      GameObject* parent = roots ? nullptr : GameObject::Create("parent");
      GameObject* other = GameObject::Create("other");
      // A reference to the engine's own list, so it shows each change as it is made, while model
      // is the plain vector it has to match.
      const ChildList& list = roots ? Scene::Current().roots() : parent->children();
      // In the roots run "other" is a root itself, so the model has to begin with it.
      std::vector<GameObject*> model = roots ? std::vector<GameObject*>{other} : std::vector<GameObject*>{};
      std::vector<GameObject*> moved;
      int made = 0;
      auto add = [&] { model.push_back(GameObject::Create("c" + std::to_string(made++), parent)); };
      for (int i = 0; i < 60; ++i) add();
      // One child leaves per step and one arrives every fifth step, so the list shrinks to its
      // end: empty for a parent, just "other" for the roots.
      for (size_t step = 0; model.size() > (roots ? 1u : 0u); ++step) {
        size_t at = c.pick(model.size(), step);
        // "other" takes in the moved children and must survive, so a pick that hits it goes on to
        // the next index, wrapping at the end.
        if (model[at] == other) at = (at + 1) % model.size();
        GameObject* victim = model[at];
        model.erase(model.begin() + static_cast<long>(at));
        // Steps 1, 4, 7 and so on move the child and the others destroy it, which mixes both ways
        // of leaving in one run.
        if (step % 3 == 1) {
          victim->SetParent(other, false);
          moved.push_back(victim);
        } else {
          // Destroy would wait for the end of the frame, but the list is compared within this same
          // step.
          DestroyImmediate(victim);
        }
        if (step % 5 == 0) add();
        // Moves the last child to index 1 in both lists: a, b, c, d becomes a, d, b, c. With two
        // children the last is at index 1 already, hence the check for more than two.
        if (step % 7 == 3 && model.size() > 2) {
          GameObject* last = model.back();
          last->SetSiblingIndex(1);
          model.pop_back();
          model.insert(model.begin() + 1, last);
        }
        // ASSERT stops at the first mismatch, since once the lists differ the later steps would
        // fail as well and hide where it began.
        ASSERT_EQ(list.size(), model.size()) << "step " << step;
        for (size_t k = 0; k < model.size(); ++k) {
          ASSERT_EQ(list[k].get(), model[k]) << "step " << step << ", index " << k;
          ASSERT_EQ(model[k]->GetSiblingIndex(), static_cast<int>(k)) << "step " << step;
        }
      }
      // "other" had no children at first, so its list must be exactly the moved ones in the order
      // of their moves.
      ASSERT_EQ(other->childCount(), static_cast<int>(moved.size()));
      for (size_t k = 0; k < moved.size(); ++k) EXPECT_EQ(other->GetChild(static_cast<int>(k)), moved[k]);
    }
  }
}

}  // namespace

namespace {

// Overrides reached in the ways game code writes them: public, private, and
// through a base class that the concrete type does not repeat.
class PrivateUpdate : public Component {
 public:
  int updates = 0;

 private:
  void Update() override { ++updates; }
};
class LateBase : public Component {
 public:
  int lates = 0;
  void LateUpdate() override { ++lates; }
};
// Declares nothing itself; the LateUpdate it inherits still has to count.
class LateDerived : public LateBase {};
class FixedOnly : public Component {
 public:
  int fixed = 0;
  void FixedUpdate() override { ++fixed; }
};
// Overrides no update callback, so it should belong to no pass.
class Plain : public Component {};

TEST(UpdatePasses, EveryOverrideIsSeenHoweverItIsDeclared) {
  EXPECT_EQ(UpdatePassesOf<Plain>(), 0);
  // The result is a bit mask: bit 0 for FixedUpdate, bit 1 for Update, bit 2 for LateUpdate.
  // Recorder overrides the three and gives 0b111.
  EXPECT_EQ(UpdatePassesOf<FixedOnly>(), 0b001);
  EXPECT_EQ(UpdatePassesOf<PrivateUpdate>(), 0b010);  // cannot be seen as the no-op, so used
  EXPECT_EQ(UpdatePassesOf<LateDerived>(), 0b100);
  EXPECT_EQ(UpdatePassesOf<Recorder>(), 0b111);
}

TEST_F(SceneTest, EachPassCallsItsComponentsInTheOrderTheyWereAdded) {
  GameObject* go = GameObject::Create("a");
  for (int i = 0; i < 50; ++i) go->AddComponent<Plain>();  // take part in no pass
  auto* priv = go->AddComponent<PrivateUpdate>();
  auto* late = go->AddComponent<LateDerived>();
  auto* fixed = go->AddComponent<FixedOnly>();
  go->AddComponent<Recorder>("r1");
  GameObject::Create("b")->AddComponent<Recorder>("r2");
  Engine::Instance().Step(0.0);  // starts; a zero-length frame has no fixed step
  EXPECT_EQ(priv->updates, 1);
  EXPECT_EQ(late->lates, 1);
  EXPECT_EQ(fixed->fixed, 0);
  calls.clear();
  Engine::Instance().Step(0.02);
  // Sorted by pass first, then by the order of adding across objects: r2 sits on another object
  // and was added after r1.
  EXPECT_EQ(calls, (Calls{"r1:FixedUpdate", "r2:FixedUpdate", "r1:Update", "r2:Update", "r1:LateUpdate",
                          "r2:LateUpdate"}));
  EXPECT_EQ(priv->updates, 2);
  EXPECT_EQ(late->lates, 2);
  EXPECT_EQ(fixed->fixed, 1);

  // Holes left by destroyed components close up without losing anyone.
  Destroy(go->GetComponent<Recorder>());
  Destroy(priv);
  // Carries out the teardown; its callbacks are cleared away below so that the next frame is
  // compared alone.
  Engine::Instance().Step(0.02);
  calls.clear();
  Engine::Instance().Step(0.02);
  EXPECT_EQ(calls, (Calls{"r2:FixedUpdate", "r2:Update", "r2:LateUpdate"}));
  // Two frames before the destruction and two after it make 4. The first of them was of zero
  // length, so FixedOnly counts 3.
  EXPECT_EQ(late->lates, 4);
  EXPECT_EQ(fixed->fixed, 3);
}

// Holes close only once they are many; until then, and after, every pass
// keeps the creation order, and destroying a component found through an
// index kept across closings removes that one and no other.
TEST_F(SceneTest, UpdateOrderSurvivesManyDestructionsAndAdditions) {
  // alive and names run in parallel: the same index means the same component, so both are erased
  // together.
  std::vector<Recorder*> alive;
  std::vector<std::string> names;
  // Keeps counting up, so a name is not used twice and a newcomer cannot pass for a destroyed one.
  int next = 0;
  auto add = [&](int n) {
    for (int i = 0; i < n; ++i) {
      names.push_back("c" + std::to_string(next++));
      alive.push_back(GameObject::Create(names.back())->AddComponent<Recorder>(names.back()));
    }
  };
  add(40);
  Engine::Instance().Step(0.0);
  // Each round destroys a spread of components (sometimes few, sometimes
  // most), adds some, and checks one frame's updates.
  const int kills[] = {1, 3, 25, 2, 9, 1, 30};
  for (int round = 0; round < 7; ++round) {
    for (int k = 0; k < kills[round] && alive.size() > 1; ++k) {
      // Steps by 7 and wraps, so the victims lie scattered: round 2 begins with the indexes 2, 9
      // and 16, each counted in the list as already shortened.
      size_t victim = (static_cast<size_t>(k) * 7 + static_cast<size_t>(round)) % alive.size();
      Destroy(alive[victim]);
      alive.erase(alive.begin() + static_cast<long>(victim));
      names.erase(names.begin() + static_cast<long>(victim));
    }
    add(round % 3 == 0 ? 5 : 0);
    Engine::Instance().Step(0.0);  // deaths processed, newcomers started
    calls.clear();
    Engine::Instance().Step(0.0);
    Calls want;
    // The names are still in creation order, as erasing keeps the order and newcomers go to the
    // end.
    for (auto& n : names) want.push_back(n + ":Update");
    Calls got;
    for (auto& c : calls)
      if (c.ends_with(":Update")) got.push_back(c);
    ASSERT_EQ(got, want) << "round " << round;
  }
}


// What one component's Update does to a later one is seen by the same pass:
// switched off, it is skipped; switched back on (it had started), it runs;
// its object switched off, it is skipped. And a component off for a while,
// across the closing of many holes before it, comes back in its place.
TEST_F(SceneTest, ChangesMadeDuringAPassAreSeenByTheSamePass) {
  struct Case {
    const char* name;
    std::function<void(Recorder&)> act;  // done by a's Update to c
    bool cUpdated;
  };
  const Case cases[] = {
      {"disabled", [](Recorder& c) { c.enabled(false); }, false},
      {"disabled and enabled again", [](Recorder& c) { c.enabled(false), c.enabled(true); }, true},
      {"object switched off", [](Recorder& c) { c.gameObject()->SetActive(false); }, false},
      {"object off and on again", [](Recorder& c) { c.gameObject()->SetActive(false), c.gameObject()->SetActive(true); },
       true},
  };
  for (const Case& k : cases) {
    // Gives each case a scene of its own, without the objects of the case before.
    Engine::Instance().Reset();
    std::vector<Recorder*> filler;
    // Created ahead of a, b and c, so that destroying them leaves the holes in front of those
    // three.
    for (int i = 0; i < 12; ++i) filler.push_back(GameObject::Create("f")->AddComponent<Recorder>("f"));
    auto* a = GameObject::Create("a")->AddComponent<Recorder>("a");
    auto* b = GameObject::Create("b")->AddComponent<Recorder>("b");
    auto* c = GameObject::Create("c")->AddComponent<Recorder>("c");
    Engine::Instance().Step(0.0);
    // b is off while the holes close and is switched on only after that; it must still run between
    // a and c.
    b->enabled(false);
    for (Recorder* f : filler) Destroy(f);  // many holes before a, b and c: closed at the frame's end
    Engine::Instance().Step(0.0);
    b->enabled(true);
    bool acted = false;
    a->onUpdate = [&] {
      // Acts once, during the pass under test, when c has not had its turn yet.
      if (!acted) k.act(*c);
      acted = true;
    };
    calls.clear();
    Engine::Instance().Step(0.0);
    Calls updates;
    for (auto& call : calls)
      if (call.ends_with(":Update")) updates.push_back(call);
    // a and b are expected in every case; whether c follows depends on what a did to it.
    Calls want{"a:Update", "b:Update"};
    if (k.cUpdated) want.push_back("c:Update");
    EXPECT_EQ(updates, want) << k.name;
  }
}

}  // namespace
