#pragma once
// The gold bubble: a button drifting inside a box on the game screen,
// bouncing off its edges while it squashes and stretches. It shows while the
// server still grants bubbles today and a configured pause has passed since
// it was last hidden; a tap asks the server for its gold and opens the gold
// window, which credits it when it closes.
#include <functional>
#include <map>
#include <string>

#include "platform/math.h"
#include "platform/tween.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/widgets.h"
#include "platform/templates.h"
#include "reward/protocol/gc_messages.h"

class BubblePlane : public engine::TemplateController {
 public:
  static BubblePlane* Instance();

  engine::Button* clickBtn = nullptr;
  engine::RectTransform* moveBox = nullptr;
  void BindFields() override {
    Bind("clickBtn", clickBtn);
    Bind("moveBox", moveBox);
  }

  float scaleDuration = 0.65f;
  float scaleSize = 0.1f;
  float bubbleRadius = 50;
  float moveSpeed = 100;
  float moveLeftBorder = 0, moveRightBorder = 0, moveDownBorder = 0, moveUpBorder = 0;
  engine::Vec2 moveDir{1, 0};
  float timer = 0;
  float countInterval = 0;
  bool isSendMsg = false;
  bool isInit = false;
  GCBubble gcBubble;

  // Once, after login: the pause between two bubbles from the record.
  void Init();
  void RefreshShowState();
  void SetPlaneActive(bool state);
  void ReceiveBubbleRed(const GCBubble& reply);
  void OnClick();

  // Opens the gold window for a bubble reply (the screens install it).
  static std::function<void(const GCBubble&)>& openReceiveGold();
  // The analytics event of a tap (the tracking tier installs it).
  static std::function<void(const std::string&, const std::map<std::string, std::string>&)>& track();

  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnDestroy() override;

 private:
  static int SurplusBubbleCount();
  engine::Sequence squash_;
};
