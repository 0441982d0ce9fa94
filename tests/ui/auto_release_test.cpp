/*
 * Checks how a component that collects release tokens lets go of them. Tokens handed to
 * AutoRelease are released in the order collected, either when the game object is really destroyed
 * or when RemoveAllListener is called. Logging tokens make the order visible, and a real event
 * subscription among them shows that its listener is gone afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/ui/engine_fixture.h"
#include "ui/ui_fevent_auto_release.h"

using orvia::uiframework::Callback;
using orvia::uiframework::FEvent;
using orvia::uiframework::IRelease;
using orvia::uiframework::UIFEventAutoRelease;

namespace {

// A token that only records that it was released.
class LoggingToken : public IRelease {
 public:
  // The token keeps a bare pointer to the test's vector, so the vector must still exist at the
  // last release.
  LoggingToken(std::vector<std::string>* out, std::string name) : out_(out), name_(std::move(name)) {}
  void Release() override { out_->push_back(name_); }

 private:
  std::vector<std::string>* out_;
  std::string name_;
};

class Controller : public UIFEventAutoRelease {
 public:
  void OnLevel(int level) { seen.push_back(level); }
  std::vector<int> seen;
};

using AutoReleaseTest = EngineFixture;

TEST_F(AutoReleaseTest, DestroyingTheObjectReleasesEveryTokenInCollectionOrder) {
  std::vector<std::string> released;
  FEvent<int> levelChanged;
  auto* go = engine::GameObject::Create("PauseWindow");
  auto* controller = go->AddComponent<Controller>();
  controller->AutoRelease(std::make_shared<LoggingToken>(&released, "first"));
  // A real subscription between the two logging tokens; the broadcast below proves it is live
  // before the object is destroyed.
  controller->AutoRelease(levelChanged.Subscribe(controller, &Controller::OnLevel));
  controller->AutoRelease(std::make_shared<LoggingToken>(&released, "second"));
  levelChanged.BroadCastEvent(3);
  EXPECT_EQ(controller->seen, (std::vector<int>{3}));

  engine::Destroy(go);
  EXPECT_TRUE(released.empty());  // not before the object really goes
  Frame();
  EXPECT_EQ(released, (std::vector<std::string>{"first", "second"}));
  EXPECT_FALSE(levelChanged.HasListeners());
}

TEST_F(AutoReleaseTest, RemoveAllListenerKeepsTheListAndCanRunAgain) {
  std::vector<std::string> released;
  FEvent<> ping;
  auto* controller = engine::GameObject::Create("w")->AddComponent<Controller>();
  controller->AutoRelease(std::make_shared<LoggingToken>(&released, "a"));
  controller->AutoRelease(ping.Subscribe(Callback<>([] {})));
  controller->RemoveAllListener();
  EXPECT_FALSE(ping.HasListeners());
  // The tokens stay in the list after their release, so a second call releases them again: "a" is
  // logged twice, while the event's token has nothing left to remove.
  EXPECT_EQ(controller->releaseIDList.size(), 2u);
  controller->RemoveAllListener();
  EXPECT_EQ(released, (std::vector<std::string>{"a", "a"}));
  engine::DestroyImmediate(controller->gameObject());  // releases a third time, while `released` lives
  EXPECT_EQ(released.size(), 3u);
}

}  // namespace
