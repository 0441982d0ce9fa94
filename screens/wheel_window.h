#pragma once
// The lucky wheel: eight prize slots on a disc that the reward server's
// turntable reply stops on. Spins are free while the cash balance is under
// 0.5 and cost a rewarded video from then on; the prizes shown come from the
// "other_configuration" asset.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/other_configuration.h"
#include "platform/routine.h"
#include "platform/tween.h"
#include "platform/ui/graphics.h"
#include "platform/ui/widgets.h"
#include "reward/protocol/gc_messages.h"
#include "ui/game_ui_manager.h"

// One slot of the disc.
class WheelItem : public engine::TemplateController {
 public:
  engine::Image* icon = nullptr;
  engine::Text* num = nullptr;
  void BindFields() override {
    Bind("icon", icon);
    Bind("num", num);
  }
  void SetData(const std::string& iconSprite, const std::string& desc);
};

class WheelCtrl : public orvia::uiframework::UICtrlBase {
 public:
  std::string HaveLightSprite, NoLightSprite;
  engine::GameObject* wheelItemList = nullptr;
  engine::Button* playBtn = nullptr;
  engine::GameObject* lightList = nullptr;
  engine::Button* closeBtn = nullptr;
  engine::Image* getTips = nullptr;
  engine::Text* countText = nullptr;
  engine::Text* prizeText = nullptr;  // the last prize, under the wheel until the next spin
  void BindFields() override;
};

class WheelWindow : public orvia::uiframework::WindowBase {
 public:
  ORVIA_CLASS_NAME(WheelWindow)
  static constexpr float maxLerpRoateTime = 3.0f;
  static constexpr float interval = 0.02f;
  static constexpr float kWonGlowAlpha = 0.45f;  // the won slot's glow once its flashing ends
  static constexpr int kSlots = 8;
  static constexpr float kFreeBelowCash = 0.5f;
  static constexpr float kLampStep = 0.75f;
  static inline const float rotateEulers[kSlots] = {0, -45, -90, -135, -180, -225, -270, -315};

  void OnLoadSuccess() override;
  void OnClose() override;
  void OnTurnWheelHandle();
  void OnMaskClick();
  void RequestWheel();
  void StartWheel(const GCTurnTableTrigger& reply);
  void GetReward();
  void RefreshWheelCount();
  void ChangeLightSprite();
  void Step();

  // The slot a reply names (areaID is 1-based), or -1 for a reply that
  // names none; slots 0 and 2 are never stopped on (slot 7 instead).
  static int SlotForArea(int areaID);
  // The prize list of the asset, or nothing (with a log line) when it is
  // missing, malformed or shorter than the wheel.
  static std::optional<OtherConfiguration> LoadPrizes();
  // The sprite of a prize type, or "" for a type that names no prize.
  static std::string PrizeSprite(int rewardType);
  static bool IsKnownPrize(int rewardType) { return rewardType >= 0 && rewardType <= 7; }

  WheelCtrl* _wheelCtrl = nullptr;
  float rotateTimer = 0;
  bool isStart = false;
  bool isRequest = false;
  float finalAngle = 0;
  float startAngle = 0;
  int lastResult = 0;
  int lightCount = 0;
  std::vector<WheelItem*> _wheelDatas;
  std::vector<engine::Image*> lightEffect;
  engine::Sequence tipsTween;
  std::optional<OtherConfiguration> _otherConfiguration;
  bool lightState = false;
  engine::RoutineHandle lightEffectTween;
  float intervalTimer = 0.2f;

 private:
  engine::Routine changeLightAnim();
  void ReleaseRequest();
  uint64_t requestSerial_ = 0;
};

// The wheel's entry button on a screen; hidden unless the record's
// showWheelBtn switch is on.
class WheelPlane : public engine::TemplateController {
 public:
  engine::Button* wheelBtn = nullptr;
  void BindFields() override { Bind("wheelBtn", wheelBtn); }
  void Awake() override;
  void Start() override;
};

// A slowly turning icon (the entry button's wheel).
class WheelBtnRotate : public engine::Component {
 public:
  float rotateSpeed = 60;
  float rotateCount = 0;
  void Update() override;
};

// Whether the record asks for the wheel's entry buttons.
bool WheelEntryShown();

// Registers the controllers and widgets for templates; idempotent.
void RegisterWheelWindow();
