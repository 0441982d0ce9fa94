#pragma once
// The tips toast: one bar, 900 units wide (taller for long texts), over every
// window. A text fades in (bar to 0.8, text to full) in 0.3 s, stays 1 s and
// fades out in 0.3 s; texts arriving while one shows are dropped, not queued.
//
//   TipsManager::ShowTips("Not enough diamonds");
//   TipsManager::Install();  // GameSetting::ShowTips goes here from now on
#include <string>

#include "platform/scene.h"
#include "platform/ui/graphics.h"
#include "ui/mono_singleton.h"

class TipsManager : public orvia::uiframework::MonoSingleton<TipsManager> {
 public:
  ORVIA_CLASS_NAME(TipsManager)
  static constexpr float kWidth = 900;
  static constexpr float kMinHeight = 120;
  static constexpr float kPadding = 30;  // around the text, each side
  static constexpr float kBarAlpha = 0.8f;
  // White text on a near-black bar inside a light rim: readable on any screen.
  static constexpr engine::Color kBarColor{0.035f, 0.047f, 0.11f, 1};  // #090C1C
  static constexpr engine::Color kRimColor{0.75f, 0.8f, 1, 1};        // #BFCCFF
  static constexpr float kRimWidth = 5;
  static constexpr float kFadeTime = 0.3f;
  static constexpr float kStayTime = 1.0f;
  // Above every window priority.
  static constexpr int kSortingLayer = 100;

  static void ShowTips(const std::string& text);
  // Points GameSetting's tips sink at ShowTips.
  static void Install();

  // False when the text was dropped because a toast is showing.
  bool Show(const std::string& text);
  bool isShowing() const { return showing_; }

  engine::Image* bar() const { return bar_.get(); }
  engine::Image* rim() const { return rim_.get(); }
  engine::Text* label() const { return label_.get(); }

  void Init() override;

 private:
  engine::Ref<engine::GameObject> bar_object_;
  engine::Ref<engine::Image> rim_;
  engine::Ref<engine::Image> bar_;
  engine::Ref<engine::Text> label_;
  bool showing_ = false;
};
