#pragma once
// A prop button of the main game window: one of the six one-shot powers,
// free while the player holds a stock of it and 100 diamonds when the stock is
// empty, usable once per turn. The window's layout sets `propsType` and wires
// its widgets to the display entries; the button's click calls OnClick().
#include <functional>
#include <string>

#include "game/game_types.h"
#include "platform/math.h"
#include "platform/scene.h"

class PropsItem : public engine::Component {
 public:
  static constexpr int kUseStock = 1;
  static constexpr int kAddBallCount = 100;
  static constexpr float kSuperAimSeconds = 300.0f;
  // Shown when the destroy-row prop has no row to aim at (nothing is charged).
  static inline const std::string kNoRowTip = "没有可以消除的砖块";

  // The sounds, shared by every button (empty: silent). The balls are the
  // live BallManager's.
  struct Hooks {
    std::function<void()> playButtonClickSound;
    std::function<void(const std::string&)> playSound;
  };
  static Hooks& hooks();

  PropsType propsType = PropsType::BackToLastMove;
  // The layout's parts: the free group with its stock text, the charge group
  // with its price text, and the button's pressable state.
  engine::GameObject* freeObj = nullptr;
  engine::GameObject* chargeObj = nullptr;
  std::function<void(const std::string&)> freeCountText;
  std::function<void(const std::string&)> pieceText;
  std::function<void(bool)> clickBtn;

  static int GetPropPiece(PropsType propsType);

  void Awake() override;
  void OnDestroy() override;

  void RefreshBtn();
  bool isCanUse() const { return isCanUse_; }
  // The super-aim button keeps its state while super aim runs.
  void isCanUse(bool value);
  void OnClick();

 private:
  void OnRoundChange();
  void Use();
  // Runs the prop's board action after `delay` seconds of its effect.
  void ActAfter(float delay, std::function<void(class BlockManager&)> action);

  bool isCanUse_ = true;
};
