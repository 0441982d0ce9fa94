#pragma once
// The three widgets of the end-of-level windows: the star-milestone bar, the
// six-level progress bar with its two diamond chests, and the diamond counter.
#include <functional>
#include <string>

#include "platform/scene.h"
#include "platform/tween.h"
#include "platform/ui/graphics.h"
#include "reward/gold_move_manager.h"
#include "ui/ui_fevent_auto_release.h"

// Shows the diamond balance and follows its changes.
class DiamondPlane : public orvia::uiframework::UIFEventAutoRelease {
 public:
  engine::Text* num = nullptr;
  void BindFields() override { Bind("num", num); }

  void OnEnable() override;
  void OnDestroy() override;
  // Both roll the text to the current balance in 0.3 s, scrambling digits.
  void RefreshPlayDiamond();
  void RefreshDiamondText();

  static constexpr float kRollTime = 0.3f;

 private:
  bool subscribed_ = false;
  engine::Tween roll_;
};

// The star bar: ten stars wide with the next milestone in the middle; it
// fills up by the stars the level just earned and pays 50 diamonds when a
// milestone is reached.
class StarReward : public engine::TemplateController {
 public:
  enum class RewardState { NoReward = 0, HaveRewardIng = 1, FinishReward = 2 };

  engine::Text* starReward1Text = nullptr;
  engine::Text* starReward2Text = nullptr;
  engine::Image* diamondProgressImg = nullptr;
  void BindFields() override {
    Bind("starReward1Text", starReward1Text);
    Bind("starReward2Text", starReward2Text);
    Bind("diamondProgressImg", diamondProgressImg);
  }

  // Stars the level just finished added (0 after a loss); RegisterEndFlowWindows
  // points it at the score manager.
  static inline std::function<int()> starsGained;

  RewardState currRewardState = RewardState::NoReward;
  bool isOpenUpdate = false;
  float animDelay = 0;
  float startProgressValue = 0;
  float endProgressValue = 0;
  float totalProgressValue = 10;
  float addProgressSpeed = 1;

  void RefreshPlayerStar(float delay);
  void RefreshPlayerStarProgress();
  void DoGetRewardAnim();
  bool isPlayerOverAnim() const { return currRewardState == RewardState::FinishReward; }
  void Update() override;

 private:
  void SetFill(float stars);
};

// The six-level bar: a chest at the third and one at the sixth level of each
// group of six; a newly unlocked level fills one sixth and may open a chest.
class LevelProgressPlane : public engine::TemplateController {
 public:
  engine::Image* progressValue = nullptr;
  engine::Image* reward1 = nullptr;
  engine::Image* reward2 = nullptr;
  std::string noOpenSprite;
  std::string haveOpenSprite;
  DiamondPlane* diamondPlane = nullptr;
  // Flies a burst of diamonds from an opened chest to the counter; without it
  // the counter is refreshed as soon as the chest has opened.
  GoldMoveManager* _goldMoveManager = nullptr;
  void BindFields() override {
    Bind("progressValue", progressValue);
    Bind("reward1", reward1);
    Bind("reward2", reward2);
    Bind("_goldMoveManager", _goldMoveManager);
  }

  float startProgress = -1;
  float endProgress = -1;
  float progressAnimCount = 0;
  float progressAnimTime = 1;
  static constexpr float animEuler = 20;
  static constexpr float animTime = 0.05f;

  // What the bar needs from the game; RegisterEndFlowWindows fills it.
  struct Source {
    std::function<int()> playerMaxLevel;      // after the win
    std::function<bool()> newBreakLevel;      // this win unlocked a level
  };
  static Source& source();

  int afterPassLevel() const;
  int beforePassLevel() const;
  void Init(DiamondPlane* plane);
  void GetReward(engine::Image* startImg);

  void Awake() override;
  void Update() override;

 private:
  void Fly(engine::Image* chest);
  engine::Sequence getADAnim;
};

// Registers the three widgets for templates; idempotent.
void RegisterEndFlowWidgets();
