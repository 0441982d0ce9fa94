/*
 * Shows the gold balance and reports presses on its buttons. Awake enters the display in a shared
 * list, hides it and subscribes it to gold changes; Init, run from OnEnable or InitAll, reveals it
 * if the config allows. OnDestroy undoes the list entry and the subscription.
 */
#include "reward/gold_plane.h"

#include <algorithm>
#include <cstdio>

#include "config/config_manager.h"
#include "config/game_config.h"
#include "reward/red_packet_red_move_manager.h"
#include "reward/reward_core_link.h"

namespace {
std::vector<GoldPlane*>& List() {
  static std::vector<GoldPlane*> list;
  return list;
}
}  // namespace

const std::vector<GoldPlane*>& GoldPlane::InstanceList() { return List(); }

std::function<void()>& GoldPlane::openGoldInfo() {
  static std::function<void()> fn;
  return fn;
}

std::function<void(const std::string&, const std::map<std::string, std::string>&)>& GoldPlane::track() {
  static std::function<void(const std::string&, const std::map<std::string, std::string>&)> fn;
  return fn;
}

void GoldPlane::Awake() {
  List().push_back(this);
  if (!RedPacketRedMoveManager::target())
    RedPacketRedMoveManager::target() = [] {
      // Looked up on each call, so flights follow whichever display is newest at that moment, and
      // get null when none is left.
      return List().empty() ? nullptr : List().back()->GetRedMoveEndTransform();
    };
  if (moneyNum) moneyNum->text("");
  if (allObj) allObj->SetActive(false);
  goldToken_ = RewardCoreLink::Get().goldChange.Subscribe(this, &GoldPlane::RefreshMoney);
  // The handlers test this reference before use, so a press arriving after the display is gone
  // does nothing.
  engine::Ref<GoldPlane> self = this;
  for (engine::Button* b : {showBtn, show2Btn})
    if (b)
      b->onClick.AddListener([self] {
        if (self) self->OnShow();
      });
}

void GoldPlane::OnEnable() {
  if (RewardCoreLink::Get().IsConnected()) Init();
}

void GoldPlane::OnDestroy() {
  // Without this the list would keep a dangling pointer for the flight target and InitAll to
  // follow.
  std::erase(List(), this);
  if (goldToken_) goldToken_->Release();
  goldToken_.reset();
}

void GoldPlane::Init() {
  if (isInit) return;
  isInit = true;
  auto config = GameConfigHelper::GetConfig<BrickConfig>();
  if (allObj && config && config->redPacketConfig.abroad_isGoldPlaneEnable) allObj->SetActive(true);
  RefreshMoney();
}

void GoldPlane::InitAll() {
  // Walks a copy, because Init can activate objects, and a display waking up there would append to
  // List() and invalidate the iteration.
  for (GoldPlane* p : std::vector<GoldPlane*>(List())) p->Init();
}

void GoldPlane::RefreshMoney() {
  if (moneyNum) moneyNum->text(std::to_string(RewardCoreLink::Get().PlayerGold()));
}

engine::GameObject* GoldPlane::GetRedMoveEndTransform() const { return showBtn ? showBtn->gameObject() : nullptr; }

void GoldPlane::OnShow() {
  RewardCoreLink& core = RewardCoreLink::Get();
  if (auto& t = track()) {
    char money[32];
    std::snprintf(money, sizeof money, "%.2f", core.PlayerMoney());
    t("clickGoldPlane", {{"playerId", std::to_string(core.PlayerId())},
                         {"playerMoney", money},
                         {"playerGold", std::to_string(core.PlayerGold())}});
  }
  if (auto& open = openGoldInfo()) open();
}
