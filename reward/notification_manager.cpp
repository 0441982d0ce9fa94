/*
 * Turns the reward configuration and the cash balance into local notifications. Init stores the
 * record, clears what was scheduled and calls the two senders, each of which checks its own switch
 * again and so does nothing before the first Init. Cash changes reach SendCashNumPush through the
 * subscription made in Instance, without passing through Init. Clock, texts and balance come
 * through the shared hooks, with built-in fallbacks.
 */
#include "reward/notification_manager.h"

#include <time.h>

#include <charconv>
#include <memory>

#include "platform/charconv.h"
#include "platform/log.h"
#include "reward/game_utils.h"
#include "reward/reward_core_link.h"

using engine::Log;

namespace {

std::unique_ptr<NotificationManager>& Slot() {
  static std::unique_ptr<NotificationManager> instance;
  return instance;
}

int64_t Now() {
  auto& h = NotificationManager::hooks();
  return h.nowMs ? h.nowMs() : GameUtils::CurrentTimeMillis();
}

// Without a localize hook the arguments are dropped and the bare key becomes the text.
std::string Text(const std::string& key, const std::vector<std::string>& args = {}) {
  auto& h = NotificationManager::hooks();
  return h.localize ? h.localize(key, args) : key;
}

// The balance as the player reads it: shortest decimal form (1.5, 100).
std::string BalanceText(float value) {
  char buf[32];
  auto [end, ec] = engine::ToChars(buf, buf + sizeof buf, value);
  // The fallback has six fixed decimals, so 1.5 would read 1.500000.
  return ec == std::errc() ? std::string(buf, end) : std::to_string(value);
}

std::string LocalTimeText(int64_t ms) {
  time_t t = static_cast<time_t>(ms / 1000);
  tm local{};
  localtime_r(&t, &local);
  char buf[32];
  strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
  return buf;
}

// Sets only the shared look; fire time and cancel behaviour are left to the callers.
engine::LocalNotification Styled(std::string text) {
  engine::LocalNotification n;
  n.text = std::move(text);
  n.smallIcon = "icon_push_1";
  n.largeIcon = "icon_push_0";
  n.style = 2;
  return n;
}

}  // namespace

NotificationManager::Hooks& NotificationManager::hooks() {
  static Hooks h;
  return h;
}

NotificationManager& NotificationManager::Instance() {
  auto& slot = Slot();
  if (!slot) {
    // The constructor is private, so make_unique could not be used here.
    slot.reset(new NotificationManager());
    slot->cashToken_ = RewardCoreLink::Get().cashChange.Subscribe(slot.get(), &NotificationManager::SendCashNumPush);
  }
  return *slot;
}

void NotificationManager::ResetForTests() {
  // Release comes before the reset, while the manager that the subscription points to still
  // exists. The hooks are a separate static and survive this.
  if (Slot() && Slot()->cashToken_) Slot()->cashToken_->Release();
  Slot().reset();
}

engine::NotificationChannel NotificationManager::CashChannel() {
  return {kCashChannelId, "cashNumPush", "Generic notifications", 2, false, false, 1};
}

engine::NotificationChannel NotificationManager::EveryDayChannel() {
  return {kEveryDayChannelId, "everydayPush", "Generic notifications", 4, true, true, 1};
}

int64_t NotificationManager::LocalTimeOfDay(int64_t nowMs, int dayOffset, int minutes) {
  time_t t = static_cast<time_t>(nowMs / 1000);
  tm local{};
  localtime_r(&t, &local);
  // May run past the end of the month; mktime normalises it, so 31 January plus 1 becomes 1
  // February.
  local.tm_mday += dayOffset;
  // 730 minutes gives hour 12 and minute 10.
  local.tm_hour = minutes / 60;
  local.tm_min = minutes % 60;
  local.tm_sec = 0;
  local.tm_isdst = -1;  // let the zone say whether that day is in summer time
  return static_cast<int64_t>(mktime(&local)) * 1000;
}

void NotificationManager::Init(const RedPacketConfig& config) {
  // Must be read before the new record overwrites the old one.
  const bool hadCash = hasConfig_ && _redPacketConfig.abroad_isMoneyNotificationsEnable;
  _redPacketConfig = config;
  hasConfig_ = true;
  engine::NotificationService& service = engine::NotificationService::Default();
  service.CancelAllNotifications();
  // The old id was cancelled just above; -1 keeps SendCashNumPush from cancelling it again.
  cashPushId = -1;
  const bool cash = config.abroad_isMoneyNotificationsEnable;
  const bool daily = config.abroad_isEveryDayNotificationsEnable;
  // Each switch governs its own reminders: only with both off is there
  // nothing to schedule.
  if (!cash && !daily) {
    Log::Info("关闭推送");
    return;
  }
  // The balance notification is shown at once; a reload shows it again only
  // when the new record turned it on (the balance itself re-sends it at every
  // change). The daily schedule was cancelled above and is rebuilt every time.
  if (!isInit || !hadCash) SendCashNumPush();
  isInit = true;
  SendEveryDayPush();
}

void NotificationManager::SendCashNumPush() {
  if (!hasConfig_ || !_redPacketConfig.abroad_isMoneyNotificationsEnable) return;
  auto& h = hooks();
  const float balance = h.cashBalance ? h.cashBalance() : RewardCoreLink::Get().PlayerMoney();
  // Written as a negation so that a NaN balance is turned away too.
  if (!(balance > 0)) return;
  engine::NotificationService& service = engine::NotificationService::Default();
  if (cashPushId != -1) service.CancelNotification(cashPushId);
  service.RegisterChannel(CashChannel());
  engine::LocalNotification n = Styled(Text("cashNumPush", {BalanceText(balance)}));
  n.canCancel = false;
  n.fireTime = Now();
  cashPushId = service.SendNotification(n, kCashChannelId);
}

// Sends up to 14 notifications, one per day and time, each repeating weekly. Their ids are not
// kept, so this class clears them only through the cancel-all in Init.
void NotificationManager::SendEveryDayPush() {
  if (!hasConfig_ || !_redPacketConfig.abroad_isEveryDayNotificationsEnable) return;
  engine::NotificationService& service = engine::NotificationService::Default();
  service.RegisterChannel(EveryDayChannel());
  const int64_t now = Now();
  const std::string text = Text("everydayPush");
  for (int day = 0; day < kScheduleDays; ++day) {
    for (int minutes : kEveryDayMinutes) {
      const int64_t at = LocalTimeOfDay(now, day, minutes);
      // Skips times already past or at most five seconds ahead. At 15:00 today's 12:10 is dropped
      // and 19:10 stays, leaving 13.
      if (at - now <= 5000) continue;
      engine::LocalNotification n = Styled(text);
      n.canCancel = true;
      n.shouldAutoCancel = true;
      n.fireTime = at;
      n.repeatInterval = kWeekMs;
      service.SendNotification(n, kEveryDayChannelId);
      Log::Info("添加推送" + LocalTimeText(at));
    }
  }
}
