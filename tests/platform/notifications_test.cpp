/*
 * Tests the notification schedule and the desktop presenter. For the schedule, a service is built
 * on a file in a temporary directory, with a clock the test moves by hand and a presenter that
 * records. SendNotification shows a notification at once or stores it, Poll shows what has fallen
 * due, and building another service on the same file stands for the next run of the game. The
 * presenter tests compare the notify-send arguments, then start a real child process from a script
 * on PATH and check when the text goes to the log.
 */
#include "platform/notifications.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/engine.h"
#include "platform/log.h"
#include "tests/support/temp_dir.h"

using engine::LocalNotification;
using engine::LogCapture;
using engine::NotificationChannel;
using engine::NotificationService;

namespace {

namespace fs = std::filesystem;

// Times and intervals are in milliseconds, so an hour is 3,600,000 and a week 604,800,000.
constexpr int64_t kHour = 3600 * 1000;
constexpr int64_t kWeek = 7 * 24 * kHour;
constexpr int64_t kStart = 1'700'000'000'000;  // a Tuesday in November 2023

struct Shown {
  std::string channel, text;
  int64_t at;
};

class RecordingPresenter : public engine::NotificationPresenter {
 public:
  // Keeps a pointer to the clock, not a copy, so each entry gets the time at which it was shown.
  // Both pointers must outlive the service that owns the presenter.
  RecordingPresenter(std::vector<Shown>* log, const int64_t* now) : log_(log), now_(now) {}
  void Show(const NotificationChannel& c, const LocalNotification& n) override { log_->push_back({c.id, n.text, *now_}); }

 private:
  std::vector<Shown>* log_;
  const int64_t* now_;
};

// A schedule file in a private directory, a hand-set wall clock, and a
// presenter that records what was shown.
class NotificationServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::Log::SetEcho(false); }

  // Builds a service on the fixture's file with the "daily" channel registered. The clock callback
  // reads now_ at each call, so a test moves time by assigning to it.
  std::unique_ptr<NotificationService> Open() {
    auto service = std::make_unique<NotificationService>(
        file_, [this] { return now_; }, std::make_unique<RecordingPresenter>(&shown_, &now_));
    service->RegisterChannel({"daily", "everydayPush", "Generic notifications", 4, true, true, 1});
    return service;
  }
  // A repeat of 0 means the notification is shown once.
  static LocalNotification At(int64_t time, const std::string& text, int64_t repeat = 0) {
    LocalNotification n;
    n.text = text;
    n.fireTime = time;
    n.repeatInterval = repeat;
    return n;
  }
  std::vector<std::string> ShownTexts() const {
    std::vector<std::string> out;
    for (const auto& s : shown_) out.push_back(s.text);
    return out;
  }

  // Must stay above file_, whose initialiser uses it. The data directory does not exist at first,
  // so the service has to create it when it saves.
  bvtest::TempDir dir_;
  fs::path file_ = dir_ / "data/notifications.json";
  int64_t now_ = kStart;
  std::vector<Shown> shown_;
};

TEST_F(NotificationServiceTest, NowIsShownAtOnceAndLaterWhenItFallsDue) {
  auto service = Open();
  // A fire time equal to the present counts as due, so this is shown inside the call without a
  // Poll.
  int now = service->SendNotification(At(kStart, "balance"), "daily");
  int later = service->SendNotification(At(kStart + kHour, "reminder"), "daily");
  EXPECT_GT(now, 0);
  EXPECT_GT(later, now);
  EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"balance"}));
  ASSERT_EQ(service->Scheduled().size(), 1u);  // the one shown at once is not kept
  EXPECT_EQ(service->Scheduled()[0].id, later);

  // One millisecond early shows nothing; the exact time does. The second Poll after that must not
  // show it again.
  now_ = kStart + kHour - 1;
  service->Poll();
  EXPECT_EQ(shown_.size(), 1u);
  now_ = kStart + kHour;
  service->Poll();
  service->Poll();
  EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"balance", "reminder"}));
  EXPECT_EQ(shown_.back().channel, "daily");
  EXPECT_TRUE(service->Scheduled().empty());
}

TEST_F(NotificationServiceTest, RepeatsMoveOnWithoutMakingUpMissedOnes) {
  auto service = Open();
  service->SendNotification(At(kStart + kHour, "weekly", kWeek), "daily");
  now_ = kStart + kHour;
  service->Poll();
  ASSERT_EQ(service->Scheduled().size(), 1u);
  EXPECT_EQ(service->Scheduled()[0].notification.fireTime, kStart + kHour + kWeek);
  now_ = kStart + kHour + 3 * kWeek + 5;  // three weeks on, one showing
  service->Poll();
  EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"weekly", "weekly"}));
  // The next time keeps the original rhythm: whole weeks are added to the old fire time until it
  // passes the clock, giving 4 weeks and not 3 weeks plus 5 ms plus another week.
  EXPECT_EQ(service->Scheduled()[0].notification.fireTime, kStart + kHour + 4 * kWeek);
}

// A stored schedule holds times up to 10^15 ms. A repeat whose next time
// would pass that is over once shown: kept, it would be dropped as malformed
// at the next start. One that lands exactly on the bound goes on, and both
// starts agree on the schedule.
TEST_F(NotificationServiceTest, ARepeatPastTheStorableTimesEndsInsteadOfBeingDroppedLater) {
  constexpr int64_t kMaxMs = 1'000'000'000'000'000;
  const int64_t due = kStart + kHour;
  // The first interval lands exactly on the bound, the second one millisecond past it. The third
  // is itself as long as the bound, so added to the due time it goes well beyond.
  struct Case {
    int64_t interval;
    bool goesOn;
  } cases[] = {{kMaxMs - due, true}, {kMaxMs - due + 1, false}, {kMaxMs, false}};
  for (const Case& c : cases) {
    // The previous case may have left a repeat in the file, and this one would load it.
    fs::remove(file_);
    now_ = kStart;
    auto service = Open();
    ASSERT_GT(service->SendNotification(At(due, "far", c.interval), "daily"), 0);
    now_ = due;
    service->Poll();
    EXPECT_EQ(ShownTexts().back(), "far");
    ASSERT_EQ(service->Scheduled().size(), c.goesOn ? 1u : 0u) << c.interval;
    // The first service is gone before the second opens the file, as in a real restart.
    service.reset();
    LogCapture log;
    auto again = Open();
    EXPECT_FALSE(log.ContainsSubstring("malformed")) << c.interval;
    ASSERT_EQ(again->Scheduled().size(), c.goesOn ? 1u : 0u) << c.interval;
    if (c.goesOn) EXPECT_EQ(again->Scheduled()[0].notification.fireTime, kMaxMs);
  }
}

TEST_F(NotificationServiceTest, CancelOneOrAll) {
  auto service = Open();
  int a = service->SendNotification(At(kStart + 1, "a"), "daily");
  // Shown once at kStart + 2 and then moved a week on, so it is still scheduled when everything is
  // cancelled.
  service->SendNotification(At(kStart + 2, "b", kWeek), "daily");
  service->SendNotification(At(kStart + 3, "c"), "daily");
  service->CancelNotification(a);
  service->CancelNotification(12345);  // unknown: nothing happens
  now_ = kStart + 10;
  service->Poll();
  EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"b", "c"}));
  service->CancelAllNotifications();
  // Two weeks on, the repeat would have fallen due had it survived the cancel.
  now_ += 2 * kWeek;
  service->Poll();
  EXPECT_EQ(shown_.size(), 2u);
  EXPECT_TRUE(service->Scheduled().empty());
}

TEST_F(NotificationServiceTest, TheScheduleOutlivesTheRun) {
  int second;
  {
    auto service = Open();
    service->RegisterChannel({"cash", "cashNumPush", "Generic notifications", 2, false, false, 1});
    service->SendNotification(At(kStart + kHour, "once"), "daily");
    second = service->SendNotification(At(kStart + 2 * kHour, "weekly", kWeek), "cash");
  }
  // Started again before anything is due: everything is still there.
  auto again = std::make_unique<NotificationService>(file_, [this] { return now_; },
                                                     std::make_unique<RecordingPresenter>(&shown_, &now_));
  // This service was not made by Open(), so nothing registered a channel on it: "cash" and its
  // importance can only have come from the file.
  ASSERT_EQ(again->Scheduled().size(), 2u);
  EXPECT_EQ(again->Scheduled()[1].notification.repeatInterval, kWeek);
  ASSERT_TRUE(again->Channel("cash"));
  EXPECT_EQ(again->Channel("cash")->importance, 2);
  EXPECT_GT(again->SendNotification(At(kStart + 3 * kHour, "new"), "cash"), second);  // ids go on
  again.reset();

  // Started after both fell due: nothing is shown late, the repeat moves on.
  now_ = kStart + 5 * kHour;
  LogCapture log;
  auto late = std::make_unique<NotificationService>(file_, [this] { return now_; },
                                                    std::make_unique<RecordingPresenter>(&shown_, &now_));
  EXPECT_TRUE(shown_.empty());
  EXPECT_TRUE(log.ContainsSubstring("fell due while the game was closed"));
  // Of the three stored, "once" and "new" are past and dropped. The repeat was due at 2 hours, the
  // clock stands at 5, so one week is added.
  ASSERT_EQ(late->Scheduled().size(), 1u);
  EXPECT_EQ(late->Scheduled()[0].id, second);
  EXPECT_EQ(late->Scheduled()[0].notification.fireTime, kStart + 2 * kHour + kWeek);
}

TEST_F(NotificationServiceTest, BadRequestsAreRefusedWithAReason) {
  auto service = Open();
  // The last interval is the largest int64_t: added to any positive time it would overflow, so the
  // range has to be checked before the sum is formed.
  struct Case {
    LocalNotification n;
    std::string channel, message;
  } cases[] = {
      {At(kStart, "x"), "nowhere", "unknown channel \"nowhere\""},
      {At(kStart, "x", -1), "daily", "out of range"},
      {At(-5, "x"), "daily", "out of range"},
      {At(kStart, "x", std::numeric_limits<int64_t>::max()), "daily", "out of range"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    // Accepted notifications get ids above 0, so -1 cannot be mistaken for one.
    EXPECT_EQ(service->SendNotification(c.n, c.channel), -1) << c.message;
    EXPECT_TRUE(log.ContainsSubstring(c.message)) << c.message;
  }
  EXPECT_TRUE(shown_.empty());
  LogCapture log;
  EXPECT_FALSE(service->RegisterChannel({}));
  EXPECT_TRUE(log.ContainsSubstring("a channel needs an id"));
}

TEST_F(NotificationServiceTest, AnUnreadableScheduleIsKeptAsideAndTheServiceStartsEmpty) {
  fs::create_directories(file_.parent_path());
  // Cut off before the closing brace, so the parser fails on the file as a whole and not on one
  // entry.
  std::ofstream(file_) << "{\"nextId\": \"seven\"";
  LogCapture log;
  auto service = Open();
  EXPECT_TRUE(log.ContainsSubstring("Notifications: cannot read"));
  fs::path aside = file_;
  // += appends to the file name itself, giving notifications.json.corrupt; /= would name a file
  // inside a directory.
  aside += ".corrupt";
  EXPECT_TRUE(fs::exists(aside));
  EXPECT_GT(service->SendNotification(At(kStart + 1, "fresh"), "daily"), 0);
  EXPECT_TRUE(fs::exists(file_));
}

TEST_F(NotificationServiceTest, MalformedEntriesAreDroppedAndTheRestKept) {
  fs::create_directories(file_.parent_path());
  // The channel gives only its id, so its other fields are optional. One entry has a negative
  // repeat and one has id 0; the good one is due 100 seconds after kStart and so is still pending
  // when the service opens.
  std::ofstream(file_) << R"({"nextId": 9, "channels": [{"id": "daily"}], "scheduled": [
      {"id": 3, "channel": "daily", "notification": {"text": "good", "fireTime": 1700000100000}},
      {"id": 4, "channel": "daily", "notification": {"text": "bad", "fireTime": 1700000100000, "repeatInterval": -7}},
      {"id": 0, "channel": "daily", "notification": {"text": "no id", "fireTime": 1700000100000}}]})";
  LogCapture log;
  auto service = Open();
  EXPECT_TRUE(log.ContainsSubstring("dropped 2 malformed entries"));
  ASSERT_EQ(service->Scheduled().size(), 1u);
  EXPECT_EQ(service->Scheduled()[0].notification.text, "good");
  // The stored nextId decides the next id, not the highest id kept, which is 3.
  EXPECT_EQ(service->SendNotification(At(kStart + 5, "next"), "daily"), 9);
}

TEST_F(NotificationServiceTest, TheGamesServiceIsPolledByTheFrameLoop) {
  NotificationService::SetDefault(Open());
  NotificationService::Default().SendNotification(At(kStart + 1000, "due"), "daily");
  // The step advances the frame time only. Whether something is due is judged by the service's own
  // clock, which has not moved.
  engine::Engine::Instance().Step(0.016);
  EXPECT_TRUE(shown_.empty());
  now_ += 1000;
  engine::Engine::Instance().Step(0.016);
  EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"due"}));
  // The default service points into this fixture, so it must go before the fixture does; a later
  // engine step would otherwise poll through dead pointers.
  NotificationService::SetDefault(nullptr);
}

// ---- desktop presenter ---------------------------------------------------------

TEST(DesktopNotificationPresenterTest, ArgumentsEndOptionsBeforeTheTexts) {
  LocalNotification n;
  n.text = "--help; rm -rf ~ $(reboot)";
  n.largeIcon = "icon_push_0";
  // Importance 2 becomes low urgency. After "--" a text that starts with dashes is no longer read
  // as an option.
  auto args = engine::DesktopNotificationPresenter::Arguments({"cash", "cashNumPush", "", 2, false, false, 1}, n);
  EXPECT_EQ(args, (std::vector<std::string>{"notify-send", "--app-name=Brick Volley", "--urgency=low",
                                            "--icon=icon_push_0", "--", "Brick Volley", n.text}));
}

// A stand-in notify-send on PATH that writes its arguments, one a line.
class DesktopPresenterTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::Log::SetEcho(false); }
  // The script writes to args.tmp and then renames it, so args appears only when complete. mv is
  // given by its full path because the test leaves nothing but this bin directory on PATH.
  void Install(int exitCode) {
    fs::path script = dir_ / "bin/notify-send";
    fs::create_directories(script.parent_path());
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << (dir_ / "args.tmp").string() << "\"\n/bin/mv \""
                          << (dir_ / "args.tmp").string() << "\" \"" << (dir_ / "args").string() << "\"\nexit "
                          << exitCode << "\n";
    // A file made by a stream is not executable, and without this bit the script could not be
    // started.
    chmod(script.c_str(), 0755);
  }
  // Polls until the child has been collected (a real process: bounded wait).
  static bool WaitCollected(engine::DesktopNotificationPresenter& p) {
    // At most 1000 rounds of 5 ms, about five seconds. Poll comes before idle() because the child
    // is collected there.
    for (int i = 0; i < 1000; ++i) {
      p.Poll();
      if (p.idle()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  static NotificationChannel Named(const std::string& id) {
    NotificationChannel c;
    c.id = id;
    return c;
  }

  bvtest::TempDir dir_;
};

// notify-send runs when a session bus is there, gets the text as one
// argument untouched by any shell, and its failure or absence of a bus ends
// in the log line.
TEST_F(DesktopPresenterTest, ShowsThroughNotifySendOrFallsBackToTheLog) {
  // ran says whether the script was started, logged whether the text reached the log. In the last
  // case both hold: notify-send starts, exits with 1, and the text falls back to the log.
  struct Case {
    bool bus;
    int exitCode;
    std::string text;
    bool ran, logged;
  } cases[] = {
      {false, 0, "Your balance is 1.50", false, true},
      {true, 0, "1.50 $(touch pwned); `id` | cat", true, false},
      {true, 1, "Come back and play", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Removes the arguments of the previous case, which would otherwise pass for those of this
    // one.
    fs::remove(dir_ / "args");
    // Nothing connects to the address, since the script ignores it; its presence is enough to
    // count as a bus.
    bvtest::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS",
                          c.bus ? std::optional<std::string>("unix:path=/nonexistent") : std::nullopt);
    bvtest::ScopedEnv runtime("XDG_RUNTIME_DIR", dir_.path().string());  // no "bus" socket there
    Install(c.exitCode);
    bvtest::ScopedEnv path("PATH", (dir_ / "bin").string());
    engine::DesktopNotificationPresenter presenter;
    LogCapture log;
    LocalNotification n;
    n.text = c.text;
    presenter.Show(Named("channel_cashNumPush"), n);
    // The exit code is known only after the child is collected, so the log and the file are
    // checked after this wait.
    ASSERT_TRUE(WaitCollected(presenter));
    EXPECT_EQ(log.Contains("Notification [channel_cashNumPush]: " + c.text), c.logged);
    ASSERT_EQ(fs::exists(dir_ / "args"), c.ran);
    if (!c.ran) continue;
    std::ifstream in(dir_ / "args");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_FALSE(lines.empty());
    // The text is the last argument and holds no line break, so it is the last line. An exact
    // match shows that $( ), backquotes and the pipe were not interpreted on the way.
    EXPECT_EQ(lines.back(), c.text);
  }
}

}  // namespace
