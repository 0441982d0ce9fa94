/*
 * Exercises the template registry through its static calls: a builder function is registered under
 * a path, Instantiate runs it on a new root object, and the caller gets that root or nullptr. The
 * registry and the engine singleton are shared by the tests, so the fixture resets the engine
 * before and after a test and removes the one path they use.
 */
#include "platform/templates.h"

#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/scene.h"

using engine::GameObject;
using engine::Templates;

namespace {

class TemplatesTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::Engine::Instance().Reset(); }
  // The last test switches isPlaying off, so it is put back here, where it also runs after a
  // failed assertion.
  void TearDown() override {
    Templates::Unregister("Prefabs/ball");
    engine::Scene::Current().isPlaying(true);
    engine::Engine::Instance().Reset();
  }
};

TEST_F(TemplatesTest, EachInstantiateBuildsAFreshCopyNamedAfterTheLastSegment) {
  EXPECT_FALSE(Templates::Contains("Prefabs/ball"));
  EXPECT_EQ(Templates::Instantiate("Prefabs/ball"), nullptr);
  EXPECT_EQ(engine::Scene::Current().objectCount(), 0u);

  // The builder only fills in a root that already exists; name and parent come from Instantiate,
  // so "Prefabs/ball" gives "ball".
  Templates::Register("Prefabs/ball", [](GameObject& root) { GameObject::Create("shadow", &root); });
  GameObject* parent = GameObject::Create("pool");
  GameObject* a = Templates::Instantiate("Prefabs/ball", parent);
  GameObject* b = Templates::Instantiate("Prefabs/ball");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->name(), "ball");
  EXPECT_EQ(a->parent(), parent);
  EXPECT_EQ(b->parent(), nullptr);
  EXPECT_NE(a->Find("shadow"), nullptr);
}

TEST_F(TemplatesTest, RegisteringAgainReplacesAndUnregisterRemoves) {
  Templates::Register("Prefabs/ball", [](GameObject& root) { root.tag = "old"; });
  Templates::Register("Prefabs/ball", [](GameObject& root) { root.tag = "new"; });
  EXPECT_EQ(Templates::Instantiate("Prefabs/ball")->tag, "new");
  Templates::Unregister("Prefabs/ball");
  EXPECT_FALSE(Templates::Contains("Prefabs/ball"));
  EXPECT_EQ(Templates::Instantiate("Prefabs/ball"), nullptr);
}

TEST_F(TemplatesTest, ABuilderThatDestroysItsRootYieldsNothing) {
  engine::Scene::Current().isPlaying(false);  // immediate destruction
  // The root is gone before the builder returns, so Instantiate has to notice that and not hand
  // out a dangling pointer.
  Templates::Register("Prefabs/ball", [](GameObject& root) { engine::Destroy(&root); });
  EXPECT_EQ(Templates::Instantiate("Prefabs/ball"), nullptr);
}

}  // namespace
