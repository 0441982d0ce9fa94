/*
 * Checks several ways of keeping one instance of a class: components that create, adopt or reject
 * instances of themselves in the scene, a plain object built on first use, and a manager built
 * from a registered template. Small subclasses stand in for real managers, and their static
 * counters show how often a constructor or an init hook ran. The component tests use a fixture
 * that supplies a log to inspect and Frame(), which advances the engine by a frame. Destruction
 * may be deferred to the end of a frame, so many checks on a destroyed object come after a Frame()
 * call.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/templates.h"
#include "tests/ui/engine_fixture.h"
#include "ui/global_manager_object.h"
#include "ui/mono_singleton.h"
#include "ui/orvia_games_singleton.h"
#include "ui/singleton.h"

using engine::GameObject;
using engine::Scene;

namespace {

// ---------------------------------------------------------------- MonoSingleton

class PanelManager : public orvia::uiframework::MonoSingleton<PanelManager> {
 public:
  ORVIA_CLASS_NAME(PanelManager)
  void Init() override { ++inits; }
  // Static, so the count runs on across instances and tests; MonoSingletonTest::SetUp sets it back
  // to zero so that exact expectations do not depend on test order.
  static inline int inits = 0;
};

// A second, unrelated manager type, needed to show that different classes hang under the same
// parent object.
class SoundBoard : public orvia::uiframework::MonoSingleton<SoundBoard> {
 public:
  ORVIA_CLASS_NAME(SoundBoard)
};

class MonoSingletonTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    PanelManager::inits = 0;
  }
};

TEST_F(MonoSingletonTest, CreatesOneObjectNamedAfterTheClassUnderUIFramework) {
  PanelManager* first = PanelManager::GetInstance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->gameObject()->name(), "PanelManager");
  GameObject* parent = first->gameObject()->parent();
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(parent->name(), "UIFramework");
  EXPECT_EQ(parent->parent(), nullptr);
  // The flag is checked on the parent only; the scene change below shows that the managers under
  // it survive too.
  EXPECT_TRUE(parent->persistent());
  EXPECT_EQ(PanelManager::GetInstance(), first);
  EXPECT_EQ(PanelManager::inits, 1);
  EXPECT_EQ(Scene::Current().FindObjectsOfType<PanelManager>().size(), 1u);

  // A second manager shares the parent, and both survive a scene change.
  SoundBoard* sound = SoundBoard::GetInstance();
  EXPECT_EQ(sound->gameObject()->parent(), parent);
  Scene::Current().LoadScene();
  EXPECT_EQ(PanelManager::GetInstance(), first);
  EXPECT_EQ(Scene::Current().FindObjectsOfType<SoundBoard>().size(), 1u);
}

TEST_F(MonoSingletonTest, AnInstanceAlreadyInTheSceneIsAdopted) {
  GameObject* placed = GameObject::Create("placed");
  PanelManager* existing = placed->AddComponent<PanelManager>();
  // An adopted instance stays on the object it was placed on. No UIFramework parent is made, and
  // the placed object itself becomes persistent.
  EXPECT_EQ(PanelManager::GetInstance(), existing);
  EXPECT_EQ(Scene::Current().Find("UIFramework"), nullptr);
  EXPECT_TRUE(placed->persistent());
}

TEST_F(MonoSingletonTest, ASecondInstanceDestroysItsOwnObjectAfterInitialising) {
  // Play mode defers the destruction of the duplicate to the end of the frame, while outside play
  // mode it is gone as soon as AddComponent returns.
  for (bool playing : {true, false}) {
    SCOPED_TRACE(playing);
    Scene::Current().isPlaying(playing);
    PanelManager::inits = 0;
    PanelManager* kept = PanelManager::GetInstance();
    // A Ref turns false once its object is destroyed, which a raw pointer could not show.
    engine::Ref<GameObject> newcomer = GameObject::Create("newcomer");
    newcomer->AddComponent<PanelManager>();
    // The duplicate is initialised before it is rejected: one Init from the kept instance plus one
    // from the newcomer makes 2.
    EXPECT_EQ(PanelManager::inits, 2);
    if (playing) {
      EXPECT_TRUE(newcomer);  // deferred to the end of the frame
      Frame();
    }
    EXPECT_FALSE(newcomer);
    EXPECT_EQ(PanelManager::GetInstance(), kept);
    // Clears the kept instance, so the second pass starts with none and its count begins again
    // from a fresh creation.
    PanelManager::DestroyInstance();
    Frame();
  }
}

TEST_F(MonoSingletonTest, DestroyInstanceRemovesTheObjectAndTheNextCallMakesANewOne) {
  engine::Ref<PanelManager> first = PanelManager::GetInstance();
  PanelManager::DestroyInstance();
  Frame();
  EXPECT_FALSE(first);
  PanelManager* second = PanelManager::GetInstance();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Scene::Current().FindObjectsOfType<PanelManager>().size(), 1u);
  PanelManager::DestroyInstance();  // twice in a row is harmless
  PanelManager::DestroyInstance();
}

// ---------------------------------------------------------------- orvia::Singleton / Manager

class Network : public orvia::Manager<Network> {
 public:
  Network() { ++constructed; }
  static inline int constructed = 0;
};

TEST(OrviaSingleton, OneDefaultConstructedInstanceMadeOnFirstUse) {
  // The instance lasts for the whole process, so it may exist already if the tests are repeated.
  // On a first run before is 0 and 1 is expected; on a repeat before is 1 and must stay 1.
  int before = Network::constructed;
  Network& a = Network::Instance();
  Network& b = Network::Instance();
  EXPECT_EQ(&a, &b);
  EXPECT_EQ(Network::constructed, before == 0 ? 1 : before);
  orvia::IManager& asManager = a;
  asManager.Init();  // the default does nothing and must exist
}

// ---------------------------------------------------------------- orvia::SingletonComponent

class Dispatch : public orvia::SingletonComponent<Dispatch> {
 public:
  // The short and the full name differ, so the tests can tell that the object name and the quit
  // message use the full one.
  ORVIA_CLASS_NAME(Dispatch)
  static std::string FullTypeName() { return "tests::Dispatch"; }
};

using SingletonComponentTest = EngineFixture;

TEST_F(SingletonComponentTest, CreatesAPersistentRootNamedAfterTheFullTypeName) {
  Dispatch* d = Dispatch::Instance();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->gameObject()->name(), "(singleton) tests::Dispatch");
  EXPECT_EQ(d->gameObject()->parent(), nullptr);
  EXPECT_TRUE(d->gameObject()->persistent());
  EXPECT_EQ(Dispatch::Instance(), d);
  // One object in total: unlike MonoSingleton, this kind makes no parent to hang under.
  EXPECT_EQ(Scene::Current().objectCount(), 1u);
}

TEST_F(SingletonComponentTest, OutsidePlayModeTheObjectIsNotMadePersistent) {
  // Must be set before the first Instance() call, because that call creates the object.
  Scene::Current().isPlaying(false);
  Dispatch* d = Dispatch::Instance();
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(d->gameObject()->persistent());
}

TEST_F(SingletonComponentTest, FindsAnExistingOneAndComplainsAboutTwo) {
  Dispatch* placed = GameObject::Create("a")->AddComponent<Dispatch>();
  EXPECT_EQ(Dispatch::Instance(), placed);
  GameObject::Create("b")->AddComponent<Dispatch>();
  EXPECT_EQ(Dispatch::Instance(), placed);
  EXPECT_TRUE(log.Contains(
      "[Singleton] Something went really wrong  - there should never be more than 1 singleton! Reopening the scene "
      "might fix it."));
  // The extra component is reported but not removed. Both objects stay, and Instance() keeps
  // returning the first.
  EXPECT_EQ(Scene::Current().objectCount(), 2u);
}

TEST_F(SingletonComponentTest, AfterDestructionAtQuitNothingIsCreatedUntilANewOneLives) {
  Dispatch* d = Dispatch::Instance();
  engine::Destroy(d->gameObject());
  Frame();
  // Once the instance has been destroyed, Instance() returns null instead of building another; the
  // object count of 0 below confirms that nothing was made.
  EXPECT_EQ(Dispatch::Instance(), nullptr);
  EXPECT_TRUE(log.Contains(
      "[Singleton] Instance 'tests::Dispatch' already destroyed on application quit. Won't create again - returning "
      "null."));
  EXPECT_EQ(Scene::Current().objectCount(), 0u);

  // A component added by hand ends that refusal, and Instance() hands it out again.
  Dispatch* fresh = GameObject::Create("fresh")->AddComponent<Dispatch>();
  EXPECT_EQ(Dispatch::Instance(), fresh);
}

// ---------------------------------------------------------------- OrviaGames SingletonComponent

class Tracker : public OrviaGames::Singleton::SingletonComponent<Tracker> {
 public:
  ORVIA_CLASS_NAME(Tracker)
  void InitValidly() override { ++initValidly; }
  static inline int initValidly = 0;
};

class OrviaGamesSingletonTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    Tracker::initValidly = 0;
  }
};

TEST_F(OrviaGamesSingletonTest, CreatesAPersistentObjectNamedAfterTheClass) {
  EXPECT_FALSE(Tracker::IsInstantiated());
  Tracker* t = Tracker::Instance();
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(log.Contains("Create singleton object: Tracker"));
  EXPECT_EQ(t->gameObject()->name(), "Tracker");
  EXPECT_TRUE(t->gameObject()->persistent());
  EXPECT_TRUE(Tracker::IsInstantiated());
  EXPECT_EQ(Tracker::CreateInstance(), t);
  // Instance() and CreateInstance() were both called, yet the hook ran once, since the second call
  // only returned the existing component.
  EXPECT_EQ(Tracker::initValidly, 1);
  engine::Destroy(t->gameObject());
  Frame();
  EXPECT_FALSE(Tracker::IsInstantiated());
}

TEST_F(OrviaGamesSingletonTest, ASecondComponentRemovesItselfButKeepsItsObject) {
  Tracker* first = GameObject::Create("first")->AddComponent<Tracker>();
  // No Instance() call has happened yet, so adding the component is enough to make its object
  // persistent.
  EXPECT_TRUE(first->gameObject()->persistent());
  engine::Ref<GameObject> other = GameObject::Create("other");
  other->AddComponent<Tracker>();
  Frame();
  // Only the duplicate component goes; the object that carried it remains, whereas a MonoSingleton
  // duplicate takes its object with it.
  ASSERT_TRUE(other);
  EXPECT_EQ(other->GetComponent<Tracker>(), nullptr);
  EXPECT_EQ(Tracker::Instance(), first);
  // The duplicate never reached InitValidly, so the count stays at 1 with two components added.
  EXPECT_EQ(Tracker::initValidly, 1);
  EXPECT_FALSE(log.ContainsSubstring("Create singleton object"));
}

// ---------------------------------------------------------------- GlobalManagerObject

class Localization : public GlobalManagerObject<Localization> {
 public:
  ORVIA_CLASS_NAME(Localization)
};

class GlobalManagerObjectTest : public EngineFixture {
 protected:
  void TearDown() override {
    // Removes the template after each test, so the case that starts without one does not depend on
    // test order.
    engine::Templates::Unregister("Localization");
    EngineFixture::TearDown();
  }
};

TEST_F(GlobalManagerObjectTest, MissingTemplateLogsEveryTimeThenTheTemplateIsUsedOnceItExists) {
  const std::string missing = "Prefab for game manager Localization is not found";
  EXPECT_EQ(Localization::GetInstance(), nullptr);
  EXPECT_EQ(Localization::GetInstance(), nullptr);
  int misses = 0;
  for (auto& line : log.Lines())
    if (line.text == missing && line.level == engine::LogLevel::Error) ++misses;
  // Two failed calls give two error lines: a miss is neither remembered nor silenced.
  EXPECT_EQ(misses, 2);

  int built = 0;
  engine::Templates::Register("Localization", [&](GameObject& root) {
    ++built;
    root.AddComponent<Localization>();
  });
  Localization* made = Localization::GetInstance();
  ASSERT_NE(made, nullptr);
  GameObject* parent = made->gameObject()->parent();
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(parent->name(), "GameManagers");
  EXPECT_TRUE(parent->persistent());
  EXPECT_EQ(Localization::GetInstance(), made);
  // The second GetInstance() after registration returned the existing object, so the builder ran
  // once.
  EXPECT_EQ(built, 1);
}

TEST_F(GlobalManagerObjectTest, ATemplateWithoutTheComponentCountsAsMissingAndLeavesNothingBehind) {
  engine::Templates::Register("Localization", [](GameObject& root) { GameObject::Create("child", &root); });
  EXPECT_EQ(Localization::GetInstance(), nullptr);
  EXPECT_TRUE(log.Contains("Prefab for game manager Localization is not found"));
  // The template built a root and a child. Both are already gone without a Frame() call, so the
  // failed attempt cleans up at once.
  EXPECT_EQ(Scene::Current().objectCount(), 0u);
}

}  // namespace
