// The notification schedule file (notifications.json in the user data
// directory): loaded by a fresh service at a fixed time, polled, and loaded
// again from what the service left on disk. Whatever the file held, the
// service keeps only well-formed entries, and a second start must find the
// same schedule the first one kept, with nothing refused or dropped.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/notifications.h"

namespace {

namespace fs = std::filesystem;
using engine::LocalNotification;
using engine::NotificationService;
using engine::ScheduledNotification;

constexpr int64_t kNow = 1'750'000'000'000;  // mid 2025, in ms

class Quiet : public engine::NotificationPresenter {
 public:
  void Show(const engine::NotificationChannel&, const LocalNotification&) override {}
};

void Check(bool ok) {
  if (!ok) std::abort();
}

const fs::path& StoreFile() {
  static const fs::path file = [] {
    char pattern[] = "/tmp/bv-fuzz-notifications-XXXXXX";
    const char* dir = mkdtemp(pattern);
    Check(dir != nullptr);
    return fs::path(dir) / "notifications.json";
  }();
  return file;
}

std::unique_ptr<NotificationService> Start(int64_t now) {
  return std::make_unique<NotificationService>(StoreFile(), [now] { return now; }, std::make_unique<Quiet>());
}

bool Same(const std::vector<ScheduledNotification>& a, const std::vector<ScheduledNotification>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const LocalNotification& x = a[i].notification;
    const LocalNotification& y = b[i].notification;
    if (a[i].id != b[i].id || a[i].channel != b[i].channel || x.title != y.title || x.text != y.text ||
        x.canCancel != y.canCancel || x.smallIcon != y.smallIcon || x.largeIcon != y.largeIcon ||
        x.style != y.style || x.fireTime != y.fireTime || x.shouldAutoCancel != y.shouldAutoCancel ||
        x.repeatInterval != y.repeatInterval)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (engine::Log::SetEcho(false), true);
  (void)quiet;
  const fs::path& file = StoreFile();
  std::error_code ec;
  fs::remove(fs::path(file).concat(".corrupt"), ec);
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  auto first = Start(kNow);
  const std::vector<ScheduledNotification> kept = first->Scheduled();
  for (const ScheduledNotification& s : kept) {
    Check(s.id >= 1);
    // Nothing due is left waiting: one-offs went, repeating ones moved on.
    Check(s.notification.fireTime > kNow && s.notification.repeatInterval >= 0);
  }
  first->Poll();
  Check(Same(first->Scheduled(), kept));
  first.reset();

  // What the first start left on disk is a schedule the next start takes as it is.
  const bool corrupt = fs::exists(fs::path(file).concat(".corrupt"));
  auto second = Start(kNow);
  Check(Same(second->Scheduled(), kept));
  if (!corrupt) Check(!fs::exists(fs::path(file).concat(".corrupt")));
  if (!kept.empty() && second->Channel(kept.front().channel)) {
    LocalNotification n;
    n.text = "again";
    n.fireTime = kNow + 1000;
    Check(second->SendNotification(n, kept.front().channel) >= 1);
  }
  return 0;
}
