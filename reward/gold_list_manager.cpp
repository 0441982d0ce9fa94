/*
 * Pays out a server-made list of gold amounts one at a time. CheckGoldList drives it: with amounts
 * left it calls ShowGoldReward, otherwise SyncGoldData requests a new list and ReceiveGoldListMsg
 * pays the first amount of the reply. The stored list text and use count together mark the place
 * to resume, so a new list resets the count. isSendMsg and isAddingGold hold further checks back
 * while a request or a flight is open.
 */
#include "reward/gold_list_manager.h"

#include <memory>

#include "config/config_manager.h"
#include "config/game_config.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/wall_clock.h"
#include "reward/network_manager.h"
#include "reward/red_packet_red_move_manager.h"
#include "reward/reward_core_link.h"

using engine::Log;
using engine::PlayerPrefs;

namespace {
std::unique_ptr<GoldListManager>& Slot() {
  static std::unique_ptr<GoldListManager> instance;
  return instance;
}
std::chrono::system_clock::time_point Now() { return engine::WallClock::Now(); }
}  // namespace

GoldListManager& GoldListManager::Instance() {
  auto& slot = Slot();
  if (!slot) slot = std::make_unique<GoldListManager>();
  return *slot;
}

void GoldListManager::ResetForTests() { Slot().reset(); }

std::string GoldListManager::ListText(const std::vector<std::int32_t>& list) {
  std::string out = "[";
  for (size_t i = 0; i < list.size(); ++i) {
    if (i) out += ",";
    out += std::to_string(list[i]);
  }
  return out + "]";
}

std::optional<std::vector<std::int32_t>> GoldListManager::ParseList(const std::string& text) {
  // With exceptions off a malformed text parses to a discarded value, which is no array, so it
  // ends as nullopt too.
  wire::Json j = wire::Json::parse(text, nullptr, false);
  if (!j.is_array()) return std::nullopt;
  std::vector<std::int32_t> out;
  for (const auto& v : j) {
    if (!v.is_number_integer()) return std::nullopt;
    const auto n = v.get<std::int64_t>();
    if (n < INT32_MIN || n > INT32_MAX) return std::nullopt;
    out.push_back(static_cast<std::int32_t>(n));
  }
  return out;
}

void GoldListManager::Init(const GCLogin& reply) {
  remainList.clear();
  std::optional<std::vector<std::int32_t>> list = ParseList(reply.goldList);
  if (!list) return;
  RewardCoreLink& core = RewardCoreLink::Get();
  // The lists are compared as text, so ListText has to write them the way the login reply does;
  // one extra space would make a used list look new and restart its count.
  if (PlayerPrefs::GetString(kLastGoldListKey) != reply.goldList) {
    core.PlayerGold(reply.currentGold);
    PlayerPrefs::SetString(kLastGoldListKey, reply.goldList);
    PlayerPrefs::SetInt(kUseCountKey, 0);
  } else {
    core.PlayerGold(core.PlayerGold());
  }
  const int used = std::max(0, PlayerPrefs::GetInt(kUseCountKey));
  // With [30,20,10] and a count of 1, [20,10] remains. A count at or past the end leaves nothing,
  // and the next check then asks the server.
  if (static_cast<size_t>(used) < list->size()) remainList.assign(list->begin() + used, list->end());
}

void GoldListManager::CheckGoldList(engine::Vec3 startPosition) {
  // Has to come before the isAddingGold test below, which would otherwise return on every later
  // check.
  if (isAddingGold && engine::Time::unscaledTimeAsDouble() - flightStartedAt_ > kFlightGiveUpSeconds) {
    // The flight never reported its end (its display went away with the
    // scene, say): the gold is not lost and the list goes on.
    Log::Warning("GoldListManager: a gold flight did not end; its " + std::to_string(flightAmount_) +
                 " gold are credited now");
    // Makes the lost flight's callback stale, so a late landing does not credit the amount again.
    ++flightSerial_;
    isAddingGold = false;
    Credit(flightAmount_);
  }
  if (isSendMsg || isAddingGold) return;
  auto config = GameConfigHelper::GetConfig<BrickConfig>();
  const double interval = config ? config->redPacketConfig.abroad_GoldInterval : 3.0;
  const auto now = Now();
  // A clock set back (now before the last check) does not hold the list up.
  if (lastShowDateTime != std::chrono::system_clock::time_point::min() && now >= lastShowDateTime &&
      std::chrono::duration<double>(now - lastShowDateTime).count() < interval)
    return;
  // Stamped before either branch, so a failed request also waits a full interval before the next
  // try.
  lastShowDateTime = now;
  endPos = startPosition;
  if (!remainList.empty()) {
    isShowReward = true;
    ShowGoldReward();
  } else {
    SyncGoldData(true);
  }
}

void GoldListManager::SyncGoldData(bool showReward) {
  isShowReward = showReward;
  isSendMsg = true;
  auto request = std::make_shared<CGGoldList>();
  request->useCount = PlayerPrefs::GetInt(kUseCountKey);
  request->currentGold = RewardCoreLink::Get().PlayerGold();
  request->AddErrorAction([] { GoldListManager::Instance().MsgErrorHandle(); });
  request->AddMessageEvent<GCGoldList>([](const GCGoldList& r) { GoldListManager::Instance().ReceiveGoldListMsg(r); });
  // A toast instead of a list answers the request too.
  MessageHandlerTable::Instance().AddTipsEvent(request->GetReceiveType(),
                                               [] { GoldListManager::Instance().MsgErrorHandle(); });
  request->SendMessage(5000);
}

void GoldListManager::MsgErrorHandle() { isSendMsg = false; }

void GoldListManager::ReceiveGoldListMsg(const GCGoldList& reply) {
  isSendMsg = false;
  gcGoldList = reply;
  remainList = reply.goldList;
  RewardCoreLink::Get().PlayerGold(reply.currentGold);
  PlayerPrefs::SetString(kLastGoldListKey, ListText(reply.goldList));
  PlayerPrefs::SetInt(kUseCountKey, 0);
  ShowGoldReward();
}

void GoldListManager::ShowGoldReward() {
  if (remainList.empty()) return;
  const int amount = remainList.front();
  remainList.erase(remainList.begin());
  // Counted before the gold is credited, so a restart during the flight does not pay the same
  // amount twice.
  PlayerPrefs::SetInt(kUseCountKey, PlayerPrefs::GetInt(kUseCountKey) + 1);
  Log::Info("ShowGoldReward" + std::to_string(remainList.size()) + ":" + std::to_string(amount));
  // Amounts of 0 or less, and calls with isShowReward off, skip the flight and reach Credit at
  // once.
  if (amount > 0 && isShowReward) {
    isAddingGold = true;
    flightStartedAt_ = engine::Time::unscaledTimeAsDouble();
    flightAmount_ = amount;
    const std::uint64_t serial = ++flightSerial_;
    RedPacketRedMoveManager::Instance()->AddGold(endPos, [serial, amount] {
      GoldListManager& m = GoldListManager::Instance();
      if (m.flightSerial_ != serial) return;  // given up on and credited already
      m.isAddingGold = false;
      m.Credit(amount);
    });
    return;
  }
  Credit(amount);
}

void GoldListManager::Credit(int amount) {
  RewardCoreLink& core = RewardCoreLink::Get();
  core.PlayerGold(core.PlayerGold() + amount);
}
