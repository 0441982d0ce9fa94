#pragma once
// Local notifications: channels, notifications sent now or at a time with an
// optional repeat interval, cancelling one or all.
//
// The schedule (channels, pending notifications, the next id) is a JSON file
// under the user data directory, rewritten at every change, so reminders set
// in one run are still due in the next. Delivery happens while the game runs:
// Poll() (on the frame loop for the default service) shows what has fallen
// due by the wall clock; a repeating notification then moves on to its next
// time. Reminders that fell due while the game was closed are not shown late:
// a one-off is dropped, a repeating one moves on to its next time.
//
// Showing goes through a presenter. The desktop one calls `notify-send` (found
// on PATH, started directly with an argument vector, never through a shell)
// when a session bus is there, and otherwise, or when notify-send fails, logs
// one info line "Notification [<channel>]: <text>".
//
// Main thread only.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct NotificationChannel {
  std::string id;
  std::string name;
  std::string description;
  int importance = 3;  // 1 (min) .. 5 (max), as on phones
  bool enableLights = false;
  bool enableVibration = false;
  int lockScreenVisibility = 1;  // -1 secret, 0 private, 1 public
};

struct LocalNotification {
  std::string title;
  std::string text;
  bool canCancel = true;  // whether the player may dismiss it
  std::string smallIcon;
  std::string largeIcon;
  int style = 0;  // 0 none, 2 big text
  int64_t fireTime = 0;  // ms since 1970-01-01 UTC; at or before now: shown at once
  bool shouldAutoCancel = false;
  int64_t repeatInterval = 0;  // ms; 0: once
};

struct ScheduledNotification {
  int id = 0;
  std::string channel;
  LocalNotification notification;
};

class NotificationPresenter {
 public:
  virtual ~NotificationPresenter() = default;
  virtual void Show(const NotificationChannel& channel, const LocalNotification& notification) = 0;
  virtual void Poll() {}  // once a frame: finish what showing started
};

// notify-send when a session bus and the program are there, else a log line.
class DesktopNotificationPresenter : public NotificationPresenter {
 public:
  void Show(const NotificationChannel& channel, const LocalNotification& notification) override;
  void Poll() override;
  ~DesktopNotificationPresenter() override;
  // True once every notify-send started has been collected.
  bool idle() const { return pending_.empty(); }

  // The argument vector for notify-send (exposed for tests).
  static std::vector<std::string> Arguments(const NotificationChannel& channel, const LocalNotification& n);

 private:
  struct Pending {
    pid_t pid;
    std::string line;  // logged if notify-send fails
  };
  std::vector<Pending> pending_;
};

class NotificationService {
 public:
  // `storeFile`: where the schedule lives. `nowMs`: the wall clock in ms
  // since the epoch (default: the game's WallClock). `presenter`: default
  // desktop presenter.
  explicit NotificationService(std::filesystem::path storeFile, std::function<int64_t()> nowMs = {},
                               std::unique_ptr<NotificationPresenter> presenter = nullptr);

  // The game's service: store at <UserDataDir()>/notifications.json (or
  // $BRICKVOLLEY_NOTIFICATIONS), polled on the frame loop.
  static NotificationService& Default();
  // Replaces the game's service (tests: a temp file, a fake clock, a recording
  // presenter); null goes back to the real one on next use.
  static void SetDefault(std::unique_ptr<NotificationService> service);

  // Adds or replaces a channel. False (with an error logged) for an empty id.
  bool RegisterChannel(const NotificationChannel& channel);
  // Answers the notification id, or -1 with an error logged when the channel
  // is unknown or the repeat interval is negative.
  int SendNotification(const LocalNotification& notification, const std::string& channelId);
  void CancelNotification(int id);
  void CancelAllNotifications();

  // Shows what has fallen due.
  void Poll();

  std::vector<ScheduledNotification> Scheduled() const { return scheduled_; }
  std::optional<NotificationChannel> Channel(const std::string& id) const;
  const std::filesystem::path& storeFile() const { return storeFile_; }

 private:
  void Load();
  void Save();
  void Show(const std::string& channelId, const LocalNotification& n);
  // Moves a repeating notification past `now`; false for a one-off.
  static bool Reschedule(LocalNotification& n, int64_t now);

  std::filesystem::path storeFile_;
  std::function<int64_t()> now_;
  std::unique_ptr<NotificationPresenter> presenter_;
  std::vector<NotificationChannel> channels_;
  std::vector<ScheduledNotification> scheduled_;
  int nextId_ = 1;
};

}  // namespace engine
