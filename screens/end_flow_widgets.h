#pragma once
// The three widgets of the end-of-level windows: the star-milestone bar, the
// six-level progress bar with its two diamond chests, and the diamond counter.
#include <functional>
#include <string>
#include <vector>

#include "platform/scene.h"
#include "platform/tween.h"
#include "platform/ui/graphics.h"
#include "reward/gold_move_manager.h"
#include "ui/ui_fevent_auto_release.h"

// Shows the diamond balance and follows its changes.
class DiamondPlane : public orvia::uiframework::UIFEventAutoRelease {
 public:
  engine::Text* num = nullptr;
  // "+N": what the balance has gained since the counter was shown (every
  // prize of the window together), hidden until there is a gain.
  engine::Text* gain = nullptr;
  void BindFields() override {
    Bind("num", num);
    Bind("gain", gain);
  }
  int shownFrom() const { return startBalance_; }

  void OnEnable() override;
  void OnDestroy() override;
  // Both roll the text to the current balance in 0.3 s, scrambling digits.
  void RefreshPlayDiamond();
  void RefreshDiamondText();

  static constexpr float kRollTime = 0.3f;

 private:
  void RefreshGain();
  bool subscribed_ = false;
  int startBalance_ = 0;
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
  engine::Text* rewardNumText = nullptr;  // the milestone's prize, "+50"
  // What the bar counts and how far it is: "Stars 27/30" (the star total and
  // the next milestone).
  engine::Text* progressText = nullptr;
  static constexpr const char* kProgressKey = "星星进度";
  void BindFields() override {
    Bind("rewardNumText", rewardNumText);
    Bind("progressText", progressText);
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
  void RefreshLabel();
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
  // What the bar counts and how far it is: "Levels 4/6" (the levels of this
  // group of six the player has passed).
  engine::Text* progressText = nullptr;
  static constexpr const char* kProgressKey = "关卡进度";
  void BindFields() override {
    Bind("progressValue", progressValue);
    Bind("progressText", progressText);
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

// The game's texts by key for the widgets' labels (the key itself while
// empty); RegisterEndFlowWindows points it at the game's table.
inline std::function<std::string(const std::string&)> endFlowWidgetText;

// Closes the room a window keeps for a native ad while no ad fills it: the
// panel it sits on loses `gap` units of height, what lies above the ad area
// moves down and what lies below it moves up by half of that each, so the
// panel stays centred. An ad shows when the area has an active child (the
// ad's view); the room opens again as soon as one does.
class AdAreaLayout : public engine::TemplateController {
 public:
  engine::RectTransform* area = nullptr;
  float gap = 0;
  void BindFields() override { Bind("area", area); }
  void Start() override { Apply(); }
  void LateUpdate() override { Apply(); }
  bool closedUp() const { return state_ == 1; }

 private:
  struct Moved {
    engine::Ref<engine::RectTransform> rect;
    engine::Vec2 home;
  };
  void Apply();
  void Collect();
  std::vector<Moved> moved_;
  engine::Vec2 panelHome_;
  int state_ = -1;  // not laid out yet, 0 open, 1 closed up
};

// Registers the three widgets for templates; idempotent.
void RegisterEndFlowWidgets();
