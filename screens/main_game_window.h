#pragma once
// The in-game HUD: title, the mode's score panel (stars, hundred-ball score,
// endless turns), pause / recall / shop buttons, the props bar, the warning
// and speed-up flashes and the first-level tutorial. Once its layout has
// settled it measures the play field from its markers, publishes the bounds
// to GameSetting and lets the board measure its cells (once per run).
#include <functional>

#include "game/game_types.h"
#include "platform/routine.h"
#include "platform/tween.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphics.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/widgets.h"
#include "ui/game_ui_manager.h"

class PropsItem;

class MainGameCtrl : public orvia::uiframework::UICtrlBase {
 public:
  engine::Text* levelTitle = nullptr;
  engine::Button* resetBtn = nullptr;
  engine::Button* pauseBtn = nullptr;
  engine::Button* ballShopBtn = nullptr;  // optional
  engine::GameObject* topBound = nullptr;
  engine::GameObject* bottomBound = nullptr;
  engine::Image* speedTips = nullptr;
  engine::GameObject* idlePlane = nullptr;
  engine::GameObject* flyPlane = nullptr;
  engine::Image* warningTipsImg = nullptr;
  engine::GameObject* normalModelObj = nullptr;
  engine::Image* starProgressImg = nullptr;
  engine::Image* Star1 = nullptr;
  engine::Image* Star2 = nullptr;
  engine::Image* Star3 = nullptr;
  engine::Text* normalScore = nullptr;
  engine::GameObject* hundredModelObj = nullptr;
  engine::Text* currScoreText = nullptr;
  engine::Text* maxScoreText = nullptr;
  engine::GameObject* infiniteModelObj = nullptr;
  engine::Text* currRoundText = nullptr;
  engine::Text* maxRoundText = nullptr;
  engine::CanvasScaler* canvasScaler = nullptr;
  engine::GameObject* PropsList = nullptr;
  engine::GameObject* topPointTop = nullptr;
  engine::GameObject* topPointBottom = nullptr;
  engine::GameObject* bottomPointBottom = nullptr;
  engine::GameObject* redPacketIconPos = nullptr;
  engine::GameObject* guideHandTips = nullptr;
  engine::GameObject* guideHandObj = nullptr;
  engine::GameObject* guideCircleObj = nullptr;
  engine::Text* GuideHandTipsText = nullptr;
  engine::GameObject* timeClockImg = nullptr;
  engine::GameObject* childMask = nullptr;
  engine::GameObject* mainGameRedPacket = nullptr;

  void BindFields() override;
};

class MainGameWindow : public orvia::uiframework::WindowBase {
 public:
  ORVIA_CLASS_NAME(MainGameWindow)

  static constexpr float star1Progress = 0.3f;
  static constexpr float star2Progress = 0.6f;
  static constexpr float star3Progress = 0.99f;

  // The most recently loaded HUD; null once it is disposed.
  static MainGameWindow* Instance();
  // World position of the clock (the empty-row prop's effect start); (0, 0) without a HUD.
  static engine::Vec2 GetTimeClockPos();

  MainGameCtrl* mainGameCtrl = nullptr;
  engine::Tween speedTipsAnim;
  engine::Sequence guideTipsSequence;

  void OnLoadSuccess() override;
  void OnClose() override;
  void Dispose() override;

  void RefreshLevel();
  void RefreshFuncPlane();
  void RefreshStarState();
  void RefreshScoreState();
  void RefreshRoundState();
  void ShowWarningTips();
  void ShowSpeedTips();
  void CheckGuideTips();
  void OnInputEventHandle(InputType inputType);

  engine::Routine startCalcBoundSize();

  // Whether the layout measurement has finished for this window.
  bool boundsMeasured() const { return boundsMeasured_; }

 private:
  static engine::Tween Flash(engine::Image* image, engine::Color color, float alpha, float seconds, int loops,
                             engine::LoopType loopType);
  void StopGuide();
  void BuildPropButtons();
  void TutorialFollow();

  bool boundsMeasured_ = false;
  bool guideInputSubscribed_ = false;
};

// On the HUD's play-field area: hands the pointer's press, drag (every frame
// while pressed) and release to GameInputManager, which only sees touches
// that no button or window above took.
class PlayFieldInput : public engine::Component,
                       public engine::IPointerDownHandler,
                       public engine::IPointerUpHandler,
                       public engine::IBeginDragHandler,
                       public engine::IDragHandler {
 public:
  void OnPointerDown(engine::PointerEventData& e) override;
  void OnPointerUp(engine::PointerEventData& e) override;
  void OnBeginDrag(engine::PointerEventData&) override {}
  void OnDrag(engine::PointerEventData& e) override { last_ = e.position; }
  void Update() override;
  void OnDisable() override;

 private:
  bool pressed_ = false;
  engine::Vec2 last_;
};

// Registers MainGameCtrl and PlayFieldInput for templates; idempotent.
void RegisterMainGameWindow();
