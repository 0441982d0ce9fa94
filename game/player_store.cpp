/*
 * Holds the one store through which the game core reaches player progress, and the in-memory
 * version of it. Current creates the in-memory store on first use if nothing is installed, and
 * Install swaps the shared slot. The setters clamp what they are given, so stored values stay
 * within their limits.
 */
#include "game/player_store.h"

#include <algorithm>

#include "game/game_setting.h"
#include "platform/log.h"

namespace {

std::unique_ptr<PlayerStore>& Slot() {
  static std::unique_ptr<PlayerStore> store;
  return store;
}

bool gWarned = false;

// Gives -1 for a value outside the six props, which reads as a stock of 0 and makes AddProps do
// nothing.
int PropsIndex(PropsType type) {
  const int i = static_cast<int>(type);
  return i >= 0 && i < 6 ? i : -1;
}

}  // namespace

PlayerStore& PlayerStore::Current() {
  std::unique_ptr<PlayerStore>& slot = Slot();
  if (!slot) {
    if (!gWarned) {
      engine::Log::Warning("PlayerStore: no persistent store installed; progress is kept in memory only");
      gWarned = true;
    }
    slot = std::make_unique<MemoryPlayerStore>();
  }
  return *slot;
}

void PlayerStore::Install(std::unique_ptr<PlayerStore> store) {
  // The old store is destroyed here, so a reference obtained earlier from Current() must not be
  // used afterwards.
  Slot() = std::move(store);
  gWarned = Slot() != nullptr;  // an explicit install (or reset) needs no warning
}

void MemoryPlayerStore::AddDiamond(int value, bool isBroadEvent) {
  // The wider type keeps the sum from overflowing before the clamp; 99990 plus 20 ends at 99999.
  const long long total = static_cast<long long>(diamond_) + value;
  diamond_ = static_cast<int>(std::clamp<long long>(total, 0, kMaxDiamond));
  if (isBroadEvent) GameSetting::PlayerDiamondChangeFEvent().BroadCastEvent();
}

bool MemoryPlayerStore::BuySth(int num) {
  if (diamond_ < num) {
    GameSetting::ShowTips("宝石不足");
    return false;
  }
  AddDiamond(-num, true);
  return true;
}

int MemoryPlayerStore::GetPropsNum(PropsType type) const {
  const int i = PropsIndex(type);
  return i < 0 ? 0 : props_[i];
}

void MemoryPlayerStore::AddProps(PropsType type, int num) {
  const int i = PropsIndex(type);
  if (i < 0) return;
  // Taking more than the stock stops at 0: 3 with -5 gives 0.
  props_[i] = std::max(0, props_[i] + num);
}

PlayerLevelRecord MemoryPlayerStore::GetPlayerLevelData(int level) const {
  // Looked up with find because operator[] would insert a record for a level that was merely asked
  // about.
  auto it = records_.find(level);
  if (it != records_.end()) return it->second;
  PlayerLevelRecord fresh;
  fresh.level = level;
  return fresh;
}

// Overwrites without comparing, so a caller that wants to keep the best result must compare first.
void MemoryPlayerStore::SavePlayerLevelData(const PlayerLevelRecord& record) { records_[record.level] = record; }

void MemoryPlayerStore::PlayerTotalStar(int value) { totalStar_ = std::clamp(value, 0, kMaxTotalStar); }

void MemoryPlayerStore::PlayerMaxLevel(int value) { maxLevel_ = std::clamp(value, 1, 1240); }
