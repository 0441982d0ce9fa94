#include "reward/notification_manager.h"

#include <gtest/gtest.h>
#include <time.h>

#include "platform/log.h"
#include "reward/reward_core_link.h"
#include "tests/support/temp_dir.h"

namespace {

using engine::LocalNotification;
using engine::NotificationChannel;
using engine::NotificationService;

constexpr int64_t kMinute = 60 * 1000;
constexpr int64_t kDay = 24 * 60 * kMinute;
constexpr int64_t kWednesday1500 = 1'700'060'400'000;  // 2023-11-15 15:00 UTC, a Wednesday
constexpr int64_t kWednesday1910 = 1'700'075'400'000;

struct Shown {
  std::string channel, text;
};

class RecordingPresenter : public engine::NotificationPresenter {
 public:
  explicit RecordingPresenter(std::vector<Shown>* log) : log_(log) {}
  void Show(const NotificationChannel& c, const LocalNotification& n) override { log_->push_back({c.id, n.text}); }

 private:
  std::vector<Shown>* log_;
};

RedPacketConfig Switches(bool cash, bool daily) {
  RedPacketConfig c;
  c.abroad_isMoneyNotificationsEnable = cash;
  c.abroad_isEveryDayNotificationsEnable = daily;
  return c;
}

// The game's notification service on a private file, a hand-set wall clock
// in a fixed zone, a recording presenter, and texts that show their key.
class NotificationManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEcho(false);
    tzset();
    NotificationManager::ResetForTests();
    NotificationService::SetDefault(std::make_unique<NotificationService>(
        file_, [this] { return now_; }, std::make_unique<RecordingPresenter>(&shown_)));
    auto& h = NotificationManager::hooks();
    h.nowMs = [this] { return now_; };
    h.cashBalance = [this] { return cash_; };
    h.localize = [](const std::string& key, const std::vector<std::string>& args) {
      std::string out = key;
      for (const auto& a : args) out += ":" + a;
      return out;
    };
  }
  void TearDown() override {
    NotificationManager::ResetForTests();
    NotificationManager::hooks() = {};
    NotificationService::SetDefault(nullptr);
    tzset();
  }
  // What the schedule file holds, read by a service of its own.
  std::vector<engine::ScheduledNotification> OnFile() const {
    std::vector<Shown> ignored;
    NotificationService reader(file_, [this] { return now_; }, std::make_unique<RecordingPresenter>(&ignored));
    return reader.Scheduled();
  }
  int CashShown() const {
    int n = 0;
    for (const auto& s : shown_) n += s.channel == NotificationManager::kCashChannelId;
    return n;
  }

  bvtest::ScopedEnv tz_{"TZ", "UTC0"};
  bvtest::TempDir dir_;
  std::filesystem::path file_ = dir_ / "notifications.json";
  int64_t now_ = kWednesday1500;
  float cash_ = 2.5f;
  std::vector<Shown> shown_;
};

TEST_F(NotificationManagerTest, ThirteenWeeklyRemindersFromWednesdayAfternoon) {
  NotificationManager::Instance().Init(Switches(true, true));

  auto scheduled = OnFile();
  ASSERT_EQ(scheduled.size(), 13u);
  // Wednesday 12:10 has passed; 19:10 is the first, then two a day.
  EXPECT_EQ(scheduled.front().notification.fireTime, kWednesday1910);
  EXPECT_EQ(scheduled.back().notification.fireTime, kWednesday1910 + 6 * kDay);
  for (size_t i = 0; i < scheduled.size(); ++i) {
    const auto& s = scheduled[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(s.channel, "channel_everydayPush");
    EXPECT_EQ(s.notification.text, "everydayPush");
    EXPECT_EQ(s.notification.repeatInterval, 7 * kDay);
    EXPECT_TRUE(s.notification.canCancel);
    EXPECT_TRUE(s.notification.shouldAutoCancel);
    EXPECT_EQ(s.notification.smallIcon, "icon_push_1");
    EXPECT_EQ(s.notification.largeIcon, "icon_push_0");
    EXPECT_EQ(s.notification.style, 2);
    const int64_t minuteOfDay = (s.notification.fireTime % kDay) / kMinute;
    EXPECT_EQ(minuteOfDay, i % 2 == 0 ? 1150 : 730);
  }

  // The balance notification went out at once on its own channel.
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].channel, "channel_cashNumPush");
  EXPECT_EQ(shown_[0].text, "cashNumPush:2.5");

  NotificationService reader(file_, [this] { return now_; }, std::make_unique<RecordingPresenter>(&shown_));
  auto cash = reader.Channel("channel_cashNumPush");
  auto daily = reader.Channel("channel_everydayPush");
  ASSERT_TRUE(cash && daily);
  EXPECT_EQ(cash->name, "cashNumPush");
  EXPECT_EQ(cash->importance, 2);
  EXPECT_FALSE(cash->enableLights || cash->enableVibration);
  EXPECT_EQ(daily->name, "everydayPush");
  EXPECT_EQ(daily->importance, 4);
  EXPECT_TRUE(daily->enableLights && daily->enableVibration);
  EXPECT_EQ(daily->description, "Generic notifications");
}

TEST_F(NotificationManagerTest, AReminderFiveSecondsAwayOrLessIsLeftOut) {
  now_ = kWednesday1910 - 5000;
  NotificationManager::Instance().Init(Switches(false, true));
  auto scheduled = OnFile();
  ASSERT_EQ(scheduled.size(), 12u);
  EXPECT_EQ(scheduled.front().notification.fireTime, kWednesday1910 + kDay - (1150 - 730) * kMinute);
}

// Each switch governs its own reminders, on the first Init and again when a
// reloaded record is applied over a schedule made with both switches on.
TEST_F(NotificationManagerTest, EachSwitchCombinationAtStartAndAcrossAReload) {
  struct Case {
    bool cash, daily;
    size_t daysOnFile;  // reminders scheduled
    int cashShown;      // balance notifications shown at the first Init
    bool logsOff;
  };
  const Case cases[] = {
      {true, true, 13, 1, false},
      {false, true, 13, 0, false},  // daily reminders still go out without the cash one
      {true, false, 0, 1, false},
      {false, false, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cash " << c.cash << ", daily " << c.daily);
    for (bool reload : {false, true}) {
      SCOPED_TRACE(reload ? "reload" : "first Init");
      NotificationManager::ResetForTests();
      NotificationService::Default().CancelAllNotifications();
      shown_.clear();
      if (reload) NotificationManager::Instance().Init(Switches(true, true));
      const int shownBefore = CashShown();
      engine::LogCapture log;
      NotificationManager::Instance().Init(Switches(c.cash, c.daily));

      EXPECT_EQ(OnFile().size(), c.daysOnFile);
      // A reload with cash still on does not show the balance a second time.
      EXPECT_EQ(CashShown() - shownBefore, reload ? 0 : c.cashShown);
      EXPECT_EQ(log.Contains("关闭推送"), c.logsOff);
    }
  }
}

TEST_F(NotificationManagerTest, AReloadTurningCashOnShowsTheBalance) {
  NotificationManager::Instance().Init(Switches(false, true));
  EXPECT_EQ(CashShown(), 0);
  NotificationManager::Instance().Init(Switches(true, true));
  EXPECT_EQ(CashShown(), 1);
  EXPECT_EQ(OnFile().size(), 13u);
}

TEST_F(NotificationManagerTest, BalanceChangesReplaceTheCashNotification) {
  auto& m = NotificationManager::Instance();
  m.Init(Switches(true, false));
  const int first = m.cashPushId;
  EXPECT_NE(first, -1);

  cash_ = 0;  // nothing to tell: the previous notification stays
  m.SendCashNumPush();
  EXPECT_EQ(m.cashPushId, first);
  EXPECT_EQ(CashShown(), 1);

  cash_ = 1.5f;  // a change of the balance re-sends it
  RewardCoreLink::Get().cashChange.BroadCastEvent();
  EXPECT_NE(m.cashPushId, first);
  ASSERT_EQ(CashShown(), 2);
  EXPECT_EQ(shown_.back().text, "cashNumPush:1.5");

  // Cash reminders off: a change shows nothing.
  m.Init(Switches(false, true));
  shown_.clear();
  cash_ = 3;
  m.SendCashNumPush();
  EXPECT_EQ(CashShown(), 0);
}

TEST(NotificationManagerTimeTest, TimesOfDayFollowTheLocalZone) {
  {
    bvtest::ScopedEnv tz("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    tzset();
    // 2023-03-25 12:00 UTC is Saturday 13:00 in Berlin; Sunday is summer time.
    const int64_t saturdayNoonUtc = 1'679'745'600'000;
    EXPECT_EQ(NotificationManager::LocalTimeOfDay(saturdayNoonUtc, 0, 730), saturdayNoonUtc - 50 * kMinute);
    EXPECT_EQ(NotificationManager::LocalTimeOfDay(saturdayNoonUtc, 1, 730), saturdayNoonUtc + kDay - 110 * kMinute);
  }
  tzset();
}

}  // namespace
