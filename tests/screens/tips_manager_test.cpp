// The tips toast: fade in, stay, fade out, and texts dropped while showing.
#include "screens/tips_manager.h"

#include <gtest/gtest.h>

#include "game/game_setting.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace {

class TipsManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    engine::Engine::Instance().Reset();
    GameSetting::ResetForTests();
    tips = TipsManager::GetInstance();
  }
  void TearDown() override {
    GameSetting::ResetForTests();
    engine::Engine::Instance().Reset();
  }
  // Runs frames of 1/60 s for `seconds`.
  static void Run(double seconds) { engine::Engine::Instance().Advance(seconds); }

  TipsManager* tips = nullptr;
};

TEST_F(TipsManagerTest, FadesInStaysAndFadesOutThenHides) {
  TipsManager::ShowTips("Not enough diamonds");
  EXPECT_TRUE(tips->isShowing());
  EXPECT_TRUE(tips->bar()->gameObject()->activeInHierarchy());
  EXPECT_EQ(tips->label()->text(), "Not enough diamonds");
  EXPECT_FLOAT_EQ(tips->bar()->rectTransform()->sizeDelta().x, TipsManager::kWidth);

  Run(0.15);
  EXPECT_GT(tips->bar()->alpha(), 0.2f);
  EXPECT_LT(tips->bar()->alpha(), 0.6f);
  Run(0.2);  // 0.35 s: fully in
  EXPECT_NEAR(tips->bar()->alpha(), 0.8f, 1e-4);
  EXPECT_NEAR(tips->label()->alpha(), 1.0f, 1e-4);
  Run(0.9);  // 1.25 s: still staying
  EXPECT_NEAR(tips->bar()->alpha(), 0.8f, 1e-4);
  EXPECT_TRUE(tips->isShowing());
  Run(0.2);  // 1.45 s: fading out
  EXPECT_LT(tips->label()->alpha(), 1.0f);
  EXPECT_GT(tips->label()->alpha(), 0.0f);
  Run(0.2);  // 1.65 s: gone
  EXPECT_FALSE(tips->isShowing());
  EXPECT_FALSE(tips->bar()->gameObject()->activeSelf());
}

TEST_F(TipsManagerTest, TextsArrivingWhileShowingAreDroppedNotQueued) {
  EXPECT_TRUE(tips->Show("first"));
  Run(0.5);
  EXPECT_FALSE(tips->Show("second"));
  EXPECT_EQ(tips->label()->text(), "first");
  Run(1.3);
  EXPECT_FALSE(tips->isShowing());
  EXPECT_EQ(tips->label()->text(), "first");  // nothing was queued
  EXPECT_TRUE(tips->Show("third"));
  EXPECT_EQ(tips->label()->text(), "third");
}

TEST_F(TipsManagerTest, LongTextsMakeATallerBar) {
  tips->Show("short");
  float shortHeight = tips->bar()->rectTransform()->sizeDelta().y;
  Run(2);
  std::string lng;
  for (int i = 0; i < 12; ++i) lng += "a rather long notice that wraps ";
  tips->Show(lng);
  float longHeight = tips->bar()->rectTransform()->sizeDelta().y;
  EXPECT_FLOAT_EQ(shortHeight, TipsManager::kMinHeight);
  EXPECT_GT(longHeight, shortHeight);
  EXPECT_FLOAT_EQ(tips->bar()->rectTransform()->sizeDelta().x, TipsManager::kWidth);
}

TEST_F(TipsManagerTest, GameSettingShowTipsReachesTheToastOnceInstalled) {
  GameSetting::ShowTips("before");  // no sink yet: nothing
  EXPECT_FALSE(tips->isShowing());
  TipsManager::Install();
  GameSetting::ShowTips("through the settings");
  EXPECT_TRUE(tips->isShowing());
  EXPECT_EQ(tips->label()->text(), "through the settings");
}

}  // namespace
