#pragma once
// The reward core as the gold list, the gold displays, the bubble and the
// wheel see it: the two balances, the connection and the last login reply.
// The core fills the functions when it starts and broadcasts the two change
// events whenever it writes a balance; an empty function reads as nothing
// (balances 0, not connected, no login reply).
#include <cstdint>
#include <functional>

#include "reward/protocol/gc_messages.h"
#include "ui/fevent.h"

class RewardCoreLink {
 public:
  static RewardCoreLink& Get();

  std::function<int()> getPlayerGold;
  std::function<void(int)> setPlayerGold;  // stores the gold and raises goldChange
  std::function<float()> getPlayerMoney;
  std::function<std::int64_t()> playerId;  // 0 until logged in
  std::function<GCLogin*()> gcLogin;       // the last login reply, null before

  orvia::uiframework::FEvent<> goldChange;
  orvia::uiframework::FEvent<> cashChange;

  int PlayerGold() const { return getPlayerGold ? getPlayerGold() : 0; }
  void PlayerGold(int gold) const {
    if (setPlayerGold) setPlayerGold(gold);
  }
  float PlayerMoney() const { return getPlayerMoney ? getPlayerMoney() : 0.0f; }
  std::int64_t PlayerId() const { return playerId ? playerId() : 0; }
  bool IsConnected() const { return PlayerId() != 0; }
  GCLogin* Login() const { return gcLogin ? gcLogin() : nullptr; }

  // Back to an empty link (tests).
  void Reset();
};
