/*
 * Flies a random number of coins from a point to a target object, then runs the caller's action.
 * Each request is an entry in a list; its routine launches the coins one by one, waits one flight
 * time and passes the entry to Finish. If the target vanishes midway no more coins start, but the
 * action still runs, and destroying the manager runs those left over.
 */
#include "reward/red_packet_red_move_manager.h"

#include "platform/random.h"
#include "platform/ui/graphics.h"
#include "platform/ui/rect_transform.h"
#include "reward/reward_flight.h"

namespace {
engine::Ref<RedPacketRedMoveManager>& Current() {
  static engine::Ref<RedPacketRedMoveManager> instance;
  return instance;
}
}  // namespace

RedPacketRedMoveManager* RedPacketRedMoveManager::Instance() {
  // An instance already marked for destruction is not reused; a new persistent one replaces it.
  if (RedPacketRedMoveManager* m = Current().get(); m && !m->destroyPending()) return m;
  engine::GameObject* go = engine::GameObject::Create("RedPacketRedMoveManager");
  go->persistent(true);
  Current() = go->AddComponent<RedPacketRedMoveManager>();
  return Current().get();
}

std::function<engine::GameObject*()>& RedPacketRedMoveManager::target() {
  static std::function<engine::GameObject*()> fn;
  return fn;
}

void RedPacketRedMoveManager::AddGold(engine::Vec3 startPos, std::function<void()> endAction) {
  // The target is looked up on each call. Without one the action runs at once.
  engine::GameObject* end = target() ? target()() : nullptr;
  if (!end) {
    if (endAction) endAction();
    return;
  }
  Move(startPos, end, std::move(endAction));
}

void RedPacketRedMoveManager::Move(engine::Vec3 startPos, engine::GameObject* endPos, std::function<void()> endAction,
                                   RedPacketMoveType) {
  pending_.push_back({startPos, endPos, std::move(endAction)});
  // List iterators stay valid while other flights come and go, so the routine can keep its own.
  engine::StartRoutine(this, GoldMove(std::prev(pending_.end())));
}

void RedPacketRedMoveManager::Finish(std::list<Flight>& flights, std::list<Flight>::iterator flight) {
  // Moved out before the entry is erased, and called last, so the action can safely add flights.
  std::function<void()> action = std::move(flight->action);
  flights.erase(flight);
  if (action) action();
}

engine::Routine RedPacketRedMoveManager::GoldMove(std::list<Flight>::iterator flight) {
  // The upper bound is exclusive, hence the + 1.
  const int count = engine::Random::Range(reward_flight::kMinCoins, reward_flight::kMaxCoins + 1);
  for (int i = 0; i < count; ++i) {
    co_await engine::WaitForSeconds(reward_flight::kLaunchGap);
    engine::GameObject* end = flight->end.get();
    if (!end || end->destroyPending()) break;
    engine::GameObject* coin = engine::CreateUIObject("Gold", end->parent());
    coin->GetComponent<engine::RectTransform>()->sizeDelta({goldSize, goldSize});
    auto* image = coin->AddComponent<engine::Image>();
    image->sprite = Gold;
    image->raycastTarget = false;
    coin->transform().localRotation(0);
    coin->transform().position(flight->start);
    engine::DOScale(coin->transform(), 0.5f, reward_flight::kFlyTime).SetTarget(engine::Ref<engine::Object>(coin));
    engine::Ref<engine::GameObject> coinRef = coin;
    engine::Ref<engine::GameObject> endRef = flight->end;
    // Shared, as coins may land after their entry is erased.
    std::shared_ptr<engine::Tween> bump = flight->bump;
    engine::Ref<RedPacketRedMoveManager> self = this;
    reward_flight::FlyCoin(coin->transform(), end->transform().position())
        .SetTarget(engine::Ref<engine::Object>(coin))
        .OnComplete([self, coinRef, endRef, bump] {
          if (self && endRef) reward_flight::Bump(endRef->transform(), *bump);
          if (coinRef) engine::Destroy(coinRef.get());
        });
  }
  co_await engine::WaitForSeconds(reward_flight::kFlyTime);
  Finish(pending_, flight);
}

void RedPacketRedMoveManager::OnDestroy() {
  while (!pending_.empty()) Finish(pending_, pending_.begin());
}
