/*
 * Holds the one shared link; Reset empties its functions but keeps event listeners.
 */
#include "reward/reward_core_link.h"

RewardCoreLink& RewardCoreLink::Get() {
  static RewardCoreLink link;
  return link;
}

void RewardCoreLink::Reset() {
  getPlayerGold = {};
  setPlayerGold = {};
  getPlayerMoney = {};
  playerId = {};
  gcLogin = {};
}
