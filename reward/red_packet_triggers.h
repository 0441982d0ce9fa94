#pragma once
// Where play meets the reward core: the game's red-packet listener (which ad
// gates an open, the one-time funnel milestones), the badges reward pick-ups
// fly to (red packets and diamonds), and the area that shows or hides the
// red-packet entry by configuration.
//
// Analytics and the configuration-loaded event live in higher tiers; they
// come in through the hooks below (an empty hook is skipped).
#include <functional>
#include <memory>
#include <string>

#include "platform/math.h"
#include "platform/scene.h"
#include "platform/tween.h"
#include "platform/ui/graphics.h"
#include "platform/ui/widgets.h"
#include "reward/red_packet_listener.h"
#include "tracking/mlp_key.h"
#include "ui/fevent.h"
#include "ui/ui_fevent_auto_release.h"

class BrickRedPacketListener : public RedPacketListener {
 public:
  static inline const std::string kFirstOpenKey = "First_Red_Open";
  static inline const std::string kFirstShowKey = "First_Red_Show";
  static inline const std::string kAdPosition = "GetRedPacket";

  struct Hooks {
    // The funnel milestone (the director's trackMLP): isNew sends it once only.
    std::function<void(MLPKEY, bool isNew)> trackMLP;
    // The registration conversion of the tracking manager.
    std::function<void()> trackingRegister;
    // Whether a rewarded video is ready (the facade's check also tracks it);
    // empty: BrickADManager's ad source.
    std::function<bool()> isRewardVideoReady;
  };
  static Hooks& hooks();

  void onOpen() override;
  void onInitSuccess(const GCLogin&) override {}
  void onRedPacketOpenCount() override;
  void onRedPacketCloseCount() override {}
  void onShowWaitOpen() override;
  void onCloseWaitOpen() override;
};

// A badge that slides in from `startPos` to `endPos`, punches its icon and
// shows "×" and a count. One live instance per badge class.
template <class T>
class GameShowIconPlane : public engine::TemplateController {
 public:
  static T* Instance() { return instance_; }

  engine::Image* iconImg = nullptr;
  engine::Text* iconNum = nullptr;
  engine::GameObject* effectObj = nullptr;
  engine::GameObject* startPos = nullptr;
  engine::GameObject* endPos = nullptr;
  bool isShowing = false;
  engine::Sequence animQuence;
  int currShowNum = 0;

  void BindFields() override {
    Bind("iconImg", iconImg);
    Bind("iconNum", iconNum);
    Bind("effectObj", effectObj);
    Bind("startPos", startPos);
    Bind("endPos", endPos);
  }
  void Awake() override {
    instance_ = static_cast<T*>(this);
    if (effectObj) effectObj->SetActive(false);
  }
  void OnDestroy() override {
    if (instance_ == this) instance_ = nullptr;
    animQuence.Kill();
    sideMove_.Kill();
  }

  // The world position pick-ups fly to.
  engine::Vec3 GetEndPos() const { return endPos ? endPos->transform().position() : engine::Vec3{}; }

  virtual void ShowIconEffect(int num) {
    if (RestartIfShowing(num)) return;
    Enter(num, true);
  }

 protected:
  // A second pick-up during the entrance restarts it with both counts.
  bool RestartIfShowing(int num) {
    if (!isShowing) return false;
    animQuence.Restart();
    animQuence.Kill();
    sideMove_.Kill();
    isShowing = false;
    ShowIconEffect(num + currShowNum);
    return true;
  }

  // The entrance: slide to endPos, punch, hop, wait; then back (withReturn)
  // or parked at endPos.
  void Enter(int num, bool withReturn) {
    if (!effectObj || !startPos || !endPos) return;
    currShowNum = num;
    isShowing = true;
    effectObj->transform().position(startPos->transform().position());
    if (iconNum) iconNum->text("×" + std::to_string(num));
    engine::Transform* icon = iconImg ? &iconImg->transform() : nullptr;
    if (icon) icon->localScale({0.8f, 0.8f, 1});
    engine::Ref<engine::Component> self(this);
    animQuence = engine::DOTween::Sequence();
    animQuence.Append(engine::DOMove(effectObj->transform(), endPos->transform().position(), 0.5f)
                          .SetEase(engine::Ease::OutBack));
    if (icon) {
      animQuence.Append(engine::DOScale(*icon, 1.0f, 0.2f).SetEase(engine::Ease::OutBack).SetLoops(3, engine::LoopType::Yoyo));
      animQuence.Append(engine::DOLocalMoveY(*icon, 30, 0.1f).SetLoops(2, engine::LoopType::Yoyo));
    }
    animQuence.AppendInterval(1.2f);
    if (withReturn)
      animQuence.Append(engine::DOMove(effectObj->transform(), startPos->transform().position(), 0.5f)
                            .SetEase(engine::Ease::OutBack));
    animQuence.AppendCallback([self, withReturn] {
      auto* me = static_cast<GameShowIconPlane*>(self.get());
      if (!me) return;
      me->isShowing = false;
      if (withReturn && me->effectObj) me->effectObj->SetActive(false);
    });
    animQuence.SetTarget(effectObj);
    sideMove_ = engine::DOMove(effectObj->transform(), endPos->transform().position(), 0.5f)
                    .SetEase(engine::Ease::OutBack)
                    .OnComplete([self] {
                      auto* me = static_cast<GameShowIconPlane*>(self.get());
                      if (me && me->iconImg)
                        engine::DOScale(me->iconImg->transform(), 1.0f, 0.3f).SetEase(engine::Ease::OutBack);
                    });
    effectObj->SetActive(true);
  }

  engine::Tween sideMove_;

 private:
  static inline T* instance_ = nullptr;
};

// The diamond pick-ups' badge: the generic one.
class GetDiamondShowPlane : public GameShowIconPlane<GetDiamondShowPlane> {};

// The level's red-packet count: the badge stays out while the count is above 0.
class GetRedPacketShowPlane : public GameShowIconPlane<GetRedPacketShowPlane> {
 public:
  bool isHaveShow = false;
  void ShowIconEffect(int num) override;
  void HideIconEffect();
};

// Shows its area exactly when the economy is switched on, once the
// configuration has loaded; until then it waits for the loaded event.
class RedPacketPlane : public orvia::uiframework::UIFEventAutoRelease {
 public:
  engine::GameObject* redPacketArea = nullptr;  // unbound: this object
  engine::Button* cashBtn = nullptr;

  struct Hooks {
    std::function<bool()> isConfigLoaded;
    // Subscribes to the configuration-loaded event.
    std::function<std::shared_ptr<orvia::uiframework::IRelease>(std::function<void()>)> onConfigLoaded;
    // Re-runs the core's initialisation with the current record.
    std::function<void()> initRedPacket;
  };
  static Hooks& hooks();

  void BindFields() override;
  void Awake() override;
  void OnEnable() override;
  void Refresh();

 private:
  bool subscribed_ = false;
};

// Registers the template types of this file and of the panel; idempotent.
void RegisterRewardComponents();
