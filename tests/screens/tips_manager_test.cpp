// The tips toast: fade in, stay, fade out, and texts dropped while showing.
#include "screens/tips_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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

// On the clock a player sees, whatever the game's time scale: a rewarded video
// (which holds the game at time scale 0) must not freeze a toast shown just
// before it over the video.
TEST_F(TipsManagerTest, FadesInStaysAndFadesOutThenHides) {
  for (float scale : {1.0f, 0.0f, 0.5f}) {
    SCOPED_TRACE(scale);
    engine::Time::timeScale(scale);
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
  engine::Time::timeScale(1);
}

// Once faded in, the text reads on its bar whatever lies behind the toast:
// the contrast of the text against the bar (drawn over its rim, over the
// screen) is at least 7:1 on a white panel, the dark HUD and black.
TEST_F(TipsManagerTest, TheTextReadsOnItsBarOverAnyScreen) {
  TipsManager::ShowTips("Not enough diamonds");
  Run(0.35);
  ASSERT_NE(tips->rim(), nullptr);
  auto over = [](engine::Color top, float alpha, engine::Color below) {
    return engine::Color{top.r * alpha + below.r * (1 - alpha), top.g * alpha + below.g * (1 - alpha),
                         top.b * alpha + below.b * (1 - alpha), 1};
  };
  auto luminance = [](engine::Color c) {
    auto lin = [](float v) { return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
  };
  const engine::Color text = tips->label()->color;
  EXPECT_FLOAT_EQ(tips->label()->alpha(), 1.0f);
  for (engine::Color screen : {engine::Color{1, 1, 1, 1}, engine::Color{0.106f, 0.137f, 0.25f, 1}, engine::Color{0, 0, 0, 1}}) {
    SCOPED_TRACE(testing::Message() << screen.r << "," << screen.g << "," << screen.b);
    const engine::Color rimmed = over(tips->rim()->color, tips->rim()->alpha(), screen);
    const engine::Color bar = over(tips->bar()->color, tips->bar()->alpha(), rimmed);
    const float hi = std::max(luminance(text), luminance(bar)), lo = std::min(luminance(text), luminance(bar));
    EXPECT_GE((hi + 0.05f) / (lo + 0.05f), 7.0f);
  }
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
