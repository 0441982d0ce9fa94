/*
 * Keeps a schedule of reminders, mirrors it to a JSON file and shows each entry once the clock
 * reaches its fire time. The constructor loads the file and moves past what was missed;
 * SendNotification then shows or stores new entries, and Poll delivers the stored ones. Showing
 * goes to a presenter, and the desktop one starts notify-send without waiting, so its own Poll
 * must keep running to collect the finished processes. A channel has to be registered before
 * anything is sent on it.
 */
#include "platform/notifications.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/engine.h"
#include "platform/json_map.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/wall_clock.h"

extern char** environ;

namespace engine {

BV_JSON_RECORD(NotificationChannel, id, name, description, importance, enableLights, enableVibration,
               lockScreenVisibility)
BV_JSON_RECORD(LocalNotification, title, text, canCancel, smallIcon, largeIcon, style, fireTime,
               shouldAutoCancel, repeatInterval)
BV_JSON_RECORD(ScheduledNotification, id, channel, notification)

namespace {

namespace fs = std::filesystem;

// The schedule file's layout.
struct NotificationStore {
  // Load refuses the whole file when this is outside 1..kMaxId.
  int nextId = 1;
  std::vector<NotificationChannel> channels;
  std::vector<ScheduledNotification> scheduled;
};
BV_JSON_RECORD(NotificationStore, nextId, channels, scheduled)

// Times and intervals past this (about 31,000 years) are refused, so sums
// of them never overflow.
constexpr int64_t kMaxMs = 1'000'000'000'000'000;
// Ids stay far below INT_MAX, so the counter never overflows.
constexpr int kMaxId = 1'000'000'000;

// Checked both on sending and on loading, so Reschedule can do its sums on bounded values. Zero is
// valid for both: due at once, and no repeat.
bool ValidTimes(const LocalNotification& n) {
  return n.fireTime >= 0 && n.fireTime <= kMaxMs && n.repeatInterval >= 0 && n.repeatInterval <= kMaxMs;
}

int64_t WallNowMs() { return WallClock::NowMillis(); }

// Channel "daily", title "Hi" and text "Play" give "Notification [daily]: Hi: Play"; without a
// title the middle part is left out.
std::string LogLine(const NotificationChannel& channel, const LocalNotification& n) {
  std::string line = "Notification [" + channel.id + "]: ";
  if (!n.title.empty()) line += n.title + ": ";
  return line + n.text;
}

// A non-empty bus address is taken at its word. Without one, a socket named "bus" in an absolute
// XDG_RUNTIME_DIR counts as a session bus.
bool HasSessionBus() {
  if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS"); bus != nullptr && bus[0] != '\0') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || runtime[0] != '/') return false;
  struct stat st {};
  return stat((fs::path(runtime) / "bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

// ---- desktop presenter ---------------------------------------------------------

std::vector<std::string> DesktopNotificationPresenter::Arguments(const NotificationChannel& channel,
                                                                 const LocalNotification& n) {
  // Importance 1 and 2 become low urgency, 3 and up normal.
  std::vector<std::string> args = {"notify-send", "--app-name=Brick Volley",
                                   channel.importance <= 2 ? "--urgency=low" : "--urgency=normal"};
  const std::string& icon = n.largeIcon.empty() ? n.smallIcon : n.largeIcon;
  if (!icon.empty()) args.push_back("--icon=" + icon);
  // "--" ends the options: a text starting with "-" is still the text.
  args.push_back("--");
  // The first positional argument is the summary and the second the body, so an untitled
  // notification takes the game's name and its text stays in the body.
  args.push_back(n.title.empty() ? "Brick Volley" : n.title);
  args.push_back(n.text);
  return args;
}

// The log line stands in when there is no bus, no program or no process started; a notify-send
// that starts and then fails is logged later by Poll.
void DesktopNotificationPresenter::Show(const NotificationChannel& channel, const LocalNotification& n) {
  std::string line = LogLine(channel, n);
  std::optional<fs::path> program = HasSessionBus() ? Process::FindOnPath("notify-send") : std::nullopt;
  if (!program) {
    Log::Info(line);
    return;
  }
  std::vector<std::string> args = Arguments(channel, n);
  std::vector<char*> argv;
  // argv points into the strings of args, so args must stay unchanged until posix_spawn returns.
  // The null pointer ends the list.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns an error number instead of setting errno; on failure there is no child to
  // collect.
  if (posix_spawn(&pid, program->c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    Log::Info(line);
    return;
  }
  // Not waited for here: the notification service may take its time, and the
  // frame loop must not. Poll() collects the outcome.
  pending_.push_back({pid, std::move(line)});
}

void DesktopNotificationPresenter::Poll() {
  // erase_if calls the predicate once per entry, which matters here: a second waitpid on a
  // collected child would fail and log a false failure.
  std::erase_if(pending_, [](const Pending& p) {
    int status = 0;
    pid_t done = waitpid(p.pid, &status, WNOHANG);
    // Zero means still running, so the entry stays for the next frame.
    if (done == 0) return false;
    // The exit code means something only after WIFEXITED; a child ended by a signal counts as
    // failed.
    if (done < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) Log::Info(p.line);
    return true;
  });
}

// One last pass without blocking, so a slow notify-send does not hold up shutdown.
DesktopNotificationPresenter::~DesktopNotificationPresenter() { Poll(); }

// ---- service -------------------------------------------------------------------

NotificationService::NotificationService(fs::path storeFile, std::function<int64_t()> nowMs,
                                         std::unique_ptr<NotificationPresenter> presenter)
    : storeFile_(std::move(storeFile)), now_(std::move(nowMs)), presenter_(std::move(presenter)) {
  // The clock must be set before Load, which calls it to find missed reminders.
  if (!now_) now_ = WallNowMs;
  if (!presenter_) presenter_ = std::make_unique<DesktopNotificationPresenter>();
  Load();
}

namespace {

std::unique_ptr<NotificationService>& DefaultService() {
  static auto* service = new std::unique_ptr<NotificationService>();  // lives to the end of the run
  return *service;
}

}  // namespace

// The frame hook is added by the first call here, so a service given to SetDefault is polled by
// the frame loop only once Default has been called.
NotificationService& NotificationService::Default() {
  static bool hooked = [] {
    // Polls whichever service is installed, and never makes one just to poll it.
    Engine::Instance().AddHook(FramePhase::Update, [] {
      if (auto& service = DefaultService()) service->Poll();
    });
    return true;
  }();
  (void)hooked;
  std::unique_ptr<NotificationService>& service = DefaultService();
  if (!service) {
    // Left empty when neither the variable nor UserDataDir gives a place; the service then works
    // in memory only.
    fs::path file;
    if (const char* env = std::getenv("BRICKVOLLEY_NOTIFICATIONS"); env != nullptr && env[0] != '\0') file = env;
    else if (auto dir = UserDataDir()) file = *dir / "notifications.json";
    service = std::make_unique<NotificationService>(file);
  }
  return *service;
}

// The previous service is destroyed, so references obtained earlier from Default must not be used
// afterwards.
void NotificationService::SetDefault(std::unique_ptr<NotificationService> service) {
  DefaultService() = std::move(service);
}

void NotificationService::Load() {
  if (storeFile_.empty()) {
    Log::Warning("Notifications: no place to keep the schedule; reminders last for this run only");
    return;
  }
  std::error_code ec;
  if (!fs::exists(storeFile_, ec)) return;
  std::ifstream in(storeFile_, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // Parsed into a local, so a failure halfway leaves the members empty.
  NotificationStore store;
  json::Result read = in ? json::Parse(text.str(), store) : json::Result::Fail("cannot read the file");
  if (read && (store.nextId < 1 || store.nextId > kMaxId)) read = json::Result::Fail("nextId out of range");
  if (!read) {
    // Kept aside rather than overwritten, so whatever it held can be looked at.
    fs::path aside = storeFile_;
    aside += ".corrupt";
    fs::rename(storeFile_, aside, ec);
    Log::Error("Notifications: cannot read " + storeFile_.string() + " (" + read.error + "); kept aside as " +
               aside.string() + ", starting with an empty schedule");
    return;
  }
  channels_ = std::move(store.channels);
  scheduled_ = std::move(store.scheduled);
  size_t before = scheduled_.size();
  // Must come before the pass over missed entries, since Reschedule relies on times in range.
  std::erase_if(scheduled_, [](const auto& s) { return s.id < 1 || s.id >= kMaxId || !ValidTimes(s.notification); });
  bool dropped = scheduled_.size() != before;
  if (dropped)
    Log::Error("Notifications: dropped " + std::to_string(before - scheduled_.size()) + " malformed entries of " +
               storeFile_.string());
  nextId_ = store.nextId;
  // With a stored nextId of 3 and an entry with id 7, the counter resumes at 8, clear of the
  // entries just loaded.
  for (const auto& s : scheduled_) nextId_ = std::max(nextId_, s.id + 1);

  int64_t now = now_();
  size_t missed = 0;
  // The predicate also does the moving on: a missed repeating entry gets its next time in place
  // and stays, a one-off is removed.
  std::erase_if(scheduled_, [&](ScheduledNotification& s) {
    if (s.notification.fireTime > now) return false;
    ++missed;
    return !Reschedule(s.notification, now);
  });
  if (missed > 0)
    Log::Info("Notifications: " + std::to_string(missed) +
              " reminder(s) fell due while the game was closed and are not shown late");
  if (missed > 0 || dropped) Save();
}

void NotificationService::Save() {
  if (storeFile_.empty()) return;
  NotificationStore store{nextId_, channels_, scheduled_};
  std::error_code ec;
  // An error here is not reported on its own: the file below then fails to open, and that is
  // logged.
  fs::create_directories(storeFile_.parent_path(), ec);
  // Write beside and rename: a crash mid-write leaves the old schedule whole.
  fs::path tmp = storeFile_;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << json::WriteText(store);
    // Flushed before the test, so a write error still sitting in the buffer, such as a full disk,
    // is seen before the old file is replaced.
    out.flush();
    if (!out) {
      Log::Error("Notifications: cannot write " + tmp.string());
      return;
    }
  }
  fs::rename(tmp, storeFile_, ec);
  if (ec) Log::Error("Notifications: cannot replace " + storeFile_.string() + ": " + ec.message());
}

// Scheduled entries hold only the channel's id, so pending ones are shown with the replaced
// settings.
bool NotificationService::RegisterChannel(const NotificationChannel& channel) {
  if (channel.id.empty()) {
    Log::Error("Notifications: a channel needs an id");
    return false;
  }
  auto it = std::find_if(channels_.begin(), channels_.end(), [&](const auto& c) { return c.id == channel.id; });
  if (it != channels_.end()) *it = channel;
  else channels_.push_back(channel);
  Save();
  return true;
}

std::optional<NotificationChannel> NotificationService::Channel(const std::string& id) const {
  for (const auto& c : channels_)
    if (c.id == id) return c;
  return std::nullopt;
}

// A future notification is only stored, a due one-off only shown, and a due repeating one is shown
// and then stored with its next time.
int NotificationService::SendNotification(const LocalNotification& notification, const std::string& channelId) {
  if (!Channel(channelId)) {
    Log::Error("Notifications: unknown channel \"" + channelId + "\"; register it before sending");
    return -1;
  }
  if (!ValidTimes(notification)) {
    Log::Error("Notifications: fire time or repeat interval out of range on channel \"" + channelId + "\"");
    return -1;
  }
  int id = nextId_;
  nextId_ = nextId_ >= kMaxId - 1 ? 1 : nextId_ + 1;
  LocalNotification n = notification;
  int64_t now = now_();
  if (n.fireTime <= now) {
    Show(channelId, n);
    if (!Reschedule(n, now)) {
      Save();  // the id counter moved on
      return id;
    }
  }
  scheduled_.push_back({id, channelId, n});
  Save();
  return id;
}

// An unknown id, or that of a one-off already shown, changes nothing and writes nothing.
void NotificationService::CancelNotification(int id) {
  size_t before = scheduled_.size();
  std::erase_if(scheduled_, [id](const auto& s) { return s.id == id; });
  if (scheduled_.size() != before) Save();
}

// Channels and the id counter are kept, so new ids do not start over.
void NotificationService::CancelAllNotifications() {
  if (scheduled_.empty()) return;
  scheduled_.clear();
  Save();
}

void NotificationService::Poll() {
  // Ahead of the early returns: a notify-send may still be running when the schedule is empty.
  presenter_->Poll();
  if (scheduled_.empty()) return;
  int64_t now = now_();
  // Copies, taken before Reschedule changes the fire times. They also let a presenter call back
  // into the service without disturbing the loop that shows them.
  std::vector<ScheduledNotification> due;
  for (const auto& s : scheduled_)
    if (s.notification.fireTime <= now) due.push_back(s);
  if (due.empty()) return;
  std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
    return a.notification.fireTime < b.notification.fireTime;
  });
  std::erase_if(scheduled_, [&](ScheduledNotification& s) {
    if (s.notification.fireTime > now) return false;
    return !Reschedule(s.notification, now);
  });
  // Saved before showing, so a crash while showing does not bring the same reminders back as
  // pending.
  Save();
  for (const auto& s : due) Show(s.channel, s.notification);
}

void NotificationService::Show(const std::string& channelId, const LocalNotification& n) {
  // A loaded schedule can name a channel its file does not hold, as Load does not compare the two.
  std::optional<NotificationChannel> channel = Channel(channelId);
  if (!channel) {  // shown on a channel since replaced by nothing: still say where it came from
    channel.emplace();
    channel->id = channelId;
  }
  presenter_->Show(*channel, n);
}

// Needs fireTime <= now, which the callers check. Fire time 1000, interval 500 and now 2200 give
// 1200 / 500 + 1 = 3 steps, so 2500; at now 2000 it is also 2500, always later than now.
bool NotificationService::Reschedule(LocalNotification& n, int64_t now) {
  if (n.repeatInterval <= 0) return false;
  // One step past now however long the gap: missed repeats are not made up.
  int64_t steps = (now - n.fireTime) / n.repeatInterval + 1;
  // A next time past the bound a stored schedule may hold would be refused as
  // malformed at the next start: the reminder is over instead.
  if (steps * n.repeatInterval > kMaxMs - n.fireTime) return false;
  n.fireTime += steps * n.repeatInterval;
  return true;
}

}  // namespace engine
