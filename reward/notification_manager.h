#pragma once
// Local reminders of the reward economy: a notification showing the cash
// balance (replaced at every change of the balance) and a weekly schedule of
// two daily "come back" reminders. Each kind has its own switch in the reward
// configuration; every Init (also at a configuration reload) rebuilds the
// schedule from the record it is given.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/game_config.h"
#include "platform/notifications.h"
#include "ui/fevent.h"

class NotificationManager {
 public:
  static inline const std::string kCashChannelId = "channel_cashNumPush";
  static inline const std::string kEveryDayChannelId = "channel_everydayPush";
  static constexpr int kEveryDayMinutes[2] = {730, 1150};  // 12:10 and 19:10
  static constexpr int kScheduleDays = 7;
  static constexpr int64_t kWeekMs = 7LL * 24 * 3600 * 1000;

  // Made on first use; from then on every change of the cash balance
  // re-sends the balance notification.
  static NotificationManager& Instance();

  // Keeps the record, cancels every reminder of the app and schedules what
  // the record's two switches ask for.
  void Init(const RedPacketConfig& config);
  // The balance notification, when cash reminders are on and the balance is
  // above 0; replaces the previous one.
  void SendCashNumPush();
  // The daily reminders of the next seven days that are still ahead.
  void SendEveryDayPush();

  // What the manager needs from outside the reward tier; empty members fall
  // back to what is written beside them.
  struct Hooks {
    // The library text of `key` with {0}, {1}... filled from `args`. Empty:
    // the key itself.
    std::function<std::string(const std::string& key, const std::vector<std::string>& args)> localize;
    std::function<float()> cashBalance;                        // empty: the reward core's balance
    std::function<int64_t()> nowMs;                            // empty: the system clock
  };
  static Hooks& hooks();

  bool areNotificationEnable = false;
  bool isInit = false;
  int cashPushId = -1;
  RedPacketConfig _redPacketConfig;

  static engine::NotificationChannel CashChannel();
  static engine::NotificationChannel EveryDayChannel();
  // Local midnight of the day `dayOffset` days after the local date of
  // `nowMs`, plus `minutes`, in ms since the epoch (daylight saving aware).
  static int64_t LocalTimeOfDay(int64_t nowMs, int dayOffset, int minutes);

  // Back to a fresh manager (tests).
  static void ResetForTests();

 private:
  NotificationManager() = default;
  bool hasConfig_ = false;
  std::shared_ptr<orvia::uiframework::IRelease> cashToken_;
};
