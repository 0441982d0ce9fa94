/*
 * Launches coins one after another from a routine and lands each through a tween callback. Init
 * stores the two ends and starts Burst, which takes a coin from the pool, places it at the start
 * and sends it off; Land then bumps the display, runs the end action and frees the coin.
 * Overlapping bursts share the pool and the in-flight count.
 */
#include "reward/gold_move_manager.h"

#include "platform/random.h"
#include "platform/ui/graphics.h"
#include "platform/ui/rect_transform.h"
#include "reward/reward_flight.h"

void GoldMoveManager::Init(engine::GameObject* startPos, engine::GameObject* endPos,
                           std::function<void()> endAction) {
  startPos_ = startPos;
  endPos_ = endPos;
  endAcion_ = std::move(endAction);
  GoldMove();
}

void GoldMoveManager::GoldMove() { engine::StartRoutine(this, Burst()); }

engine::Routine GoldMoveManager::Burst() {
  const int count = engine::Random::Range(reward_flight::kMinCoins, reward_flight::kMaxCoins + 1);
  for (int i = 0; i < count; ++i) {
    co_await engine::WaitForSeconds(reward_flight::kLaunchGap);
    // Looked up again after every wait, because either object may be gone by then; the burst then
    // launches no more coins.
    engine::GameObject* start = startPos_.get();
    engine::GameObject* end = endPos_.get();
    if (!start || !end) co_return;
    engine::GameObject* coin = TakeCoin();
    coin->transform().position(start->transform().position());
    ++inFlight_;
    engine::Ref<engine::GameObject> ref = coin;
    engine::Ref<GoldMoveManager> self = this;
    reward_flight::FlyCoin(coin->transform(), end->transform().position())
        .SetTarget(engine::Ref<engine::Object>(coin))
        .OnComplete([self, ref] {
          if (self) self->Land(ref);
        });
  }
}

engine::GameObject* GoldMoveManager::TakeCoin() {
  for (auto& ref : golds_)
    if (engine::GameObject* coin = ref.get(); coin && !coin->activeSelf()) {
      // An inactive coin is a free one: Land switches it off, and this claims it again for the
      // next flight.
      coin->SetActive(true);
      return coin;
    }
  engine::GameObject* coin = engine::CreateUIObject("Gold", gameObject());
  coin->GetComponent<engine::RectTransform>()->sizeDelta({goldSize, goldSize});
  auto* image = coin->AddComponent<engine::Image>();
  image->sprite = goldSprite;
  image->raycastTarget = false;
  coin->transform().localPosition({0, 0, 0});
  coin->transform().localRotation(0);
  golds_.push_back(coin);
  return coin;
}

void GoldMoveManager::Land(engine::Ref<engine::GameObject> coin) {
  --inFlight_;
  if (engine::GameObject* end = endPos_.get()) reward_flight::Bump(end->transform(), scale_);
  if (endAcion_) endAcion_();
  if (engine::GameObject* c = coin.get()) c->SetActive(false);
  if (auto& play = reward_flight::PlaySound()) play("getDiamondReward");
}

// Ends a bump that may still be running when the component goes away.
void GoldMoveManager::OnDestroy() { scale_.Kill(); }
