/*
 * Turns each vendor call into one line of JSON and hands it to the sink or, with none set, appends
 * it to that vendor's file. The settings and the set of vendors whose failure was already logged
 * share one state object behind a mutex. Write looks up the directory and opens the file anew for
 * each line, so a changed setting takes effect with the next one.
 */
#include "tracking/vendor_outbox.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <set>

#include "platform/log.h"
#include "platform/paths.h"
#include "platform/wall_clock.h"

namespace {

struct State {
  std::mutex mutex;
  std::optional<std::filesystem::path> dir;
  VendorOutbox::Sink sink;
  std::uintmax_t maxBytes = VendorOutbox::kMaxBytes;
  std::set<std::string> failed;
};
State& S() {
  // Allocated once and not destroyed, so a write during static destruction still finds its mutex
  // and settings.
  static State* s = new State();
  return *s;
}

std::string UtcNow() {
  using namespace std::chrono;
  auto now = engine::WallClock::Now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  // strftime has no field for fractions of a second, so they are added by hand: 1234567 ms since
  // the epoch leaves 567, printed as ".567Z".
  int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  char out[48];
  std::snprintf(out, sizeof out, "%s.%03dZ", buf, ms);
  return out;
}

// The caller must hold the mutex. SetDirectory's choice wins over the environment variable, and a
// relative path in the variable is passed over for the default.
std::optional<std::filesystem::path> Directory(const State& s) {
  if (s.dir) return s.dir;
  if (const char* env = std::getenv("BRICKVOLLEY_OUTBOX"); env != nullptr && env[0] == '/') return std::filesystem::path(env);
  auto data = engine::UserDataDir();
  if (!data) return std::nullopt;
  return *data / "outbox";
}

}  // namespace

std::optional<std::filesystem::path> VendorOutbox::FileOf(const std::string& vendor) {
  std::lock_guard<std::mutex> lock(S().mutex);
  auto dir = Directory(S());
  if (!dir) return std::nullopt;
  return *dir / (vendor + ".jsonl");
}

void VendorOutbox::Write(const std::string& vendor, const std::string& call, const nlohmann::ordered_json& args) {
  nlohmann::ordered_json line;
  line["time"] = UtcNow();
  line["vendor"] = vendor;
  line["call"] = call;
  line["args"] = args;
  // Bytes that are not UTF-8 are replaced, never a reason to lose the line.
  std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string failure;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    State& s = S();
    if (s.sink) {
      // Runs with the mutex held, so a sink must not call back into VendorOutbox: the mutex is not
      // recursive.
      s.sink(vendor, text);
      return;
    }
    auto dir = Directory(s);
    std::error_code ec;
    if (dir) std::filesystem::create_directories(*dir, ec);
    if (!dir || ec) {
      if (s.failed.insert(vendor).second) failure = "outbox directory unavailable for " + vendor;
    } else {
      auto file = *dir / (vendor + ".jsonl");
      auto size = std::filesystem::file_size(file, ec);
      // With a limit of 100, a 90-byte file and a 10-byte line make 101 with the newline, so the
      // file is renamed first. A missing file sets ec and skips this; an empty one is not renamed
      // even for an oversized line.
      if (!ec && size + text.size() + 1 > s.maxBytes && size > 0) {
        auto old = file;
        old += ".1";
        std::filesystem::rename(file, old, ec);
      }
      std::ofstream out(file, std::ios::app | std::ios::binary);
      out << text << '\n';
      out.flush();
      if (!out) {
        if (s.failed.insert(vendor).second) failure = "cannot write " + file.string();
      }
    }
  }
  // Logged outside the lock; a warning, so the error reporter leaves it alone.
  if (!failure.empty()) engine::Log::Warning("VendorOutbox: " + failure);
}

void VendorOutbox::SetDirectory(std::optional<std::filesystem::path> dir) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().dir = std::move(dir);
  // A new directory starts with a clean record, so its first failure for a vendor is logged again.
  S().failed.clear();
}

void VendorOutbox::SetSink(Sink sink) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().sink = std::move(sink);
}

void VendorOutbox::SetMaxBytes(std::uintmax_t bytes) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().maxBytes = bytes ? bytes : kMaxBytes;
}
