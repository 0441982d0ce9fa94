#pragma once
// A burst of coins flying from where a reward happened to a balance display,
// the display bumping as each coin lands. The coin images are pooled under
// this component's object and reused by later bursts.
#include <functional>
#include <string>
#include <vector>

#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/tween.h"

class GoldMoveManager : public engine::Component {
 public:
  // The coin picture and its size in the canvas' units.
  std::string goldSprite = "Sprites/coin";
  float goldSize = 72;

  // Starts a burst from `startPos` to `endPos`; `endAction` runs once per
  // coin that lands.
  void Init(engine::GameObject* startPos, engine::GameObject* endPos, std::function<void()> endAction);
  // Another burst between the same two objects.
  void GoldMove();

  // Coins made so far (the pool).
  const std::vector<engine::Ref<engine::GameObject>>& golds() const { return golds_; }
  // Coins launched by the bursts still running and not yet landed.
  int coinsInFlight() const { return inFlight_; }

  void OnDestroy() override;

 private:
  engine::Routine Burst();
  engine::GameObject* TakeCoin();
  void Land(engine::Ref<engine::GameObject> coin);

  engine::Ref<engine::GameObject> startPos_;
  engine::Ref<engine::GameObject> endPos_;
  std::function<void()> endAcion_;
  std::vector<engine::Ref<engine::GameObject>> golds_;
  engine::Tween scale_;
  int inFlight_ = 0;
};
