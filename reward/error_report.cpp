/*
 * Sends new error lines of the game's log to a report server, at most one in each quiet period.
 * DoSomething builds the device block and hooks the log; an error line then passes
 * CSLogErrorHandler, which checks the switch, AddError, which filters it and composes the text,
 * and HttpPost, which queues it for a worker. The history and settings are shared under one mutex,
 * since lines are logged from more than one thread. A mark on the logging thread keeps the
 * reporter from reporting itself.
 */
#include "reward/error_report.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <set>

#include "config/app_platform.h"
#include "config/config_manager.h"
#include "config/local_server.h"
#include "platform/wall_clock.h"
#include "reward/device_info.h"
#include "reward/game_utils.h"
#include "reward/http_report.h"
#include "reward/http_request.h"
#include "reward/protocol/error_frame.h"

namespace {

// Held per thread, so while the worker logs the reporter's own line, errors from other threads are
// still picked up.
thread_local bool t_ownLog = false;

// Logs the reporter's own line; the listener skips lines logged under it.
void OwnLog(engine::LogLevel level, const std::string& text) {
  // The earlier value is put back rather than false, so a nested call does not lift the mark for
  // the outer one.
  bool was = t_ownLog;
  t_ownLog = true;
  engine::Log::Write(level, text);
  t_ownLog = was;
}

struct State {
  std::mutex mutex;
  // 0 means no listener is registered; a second DoSomething sees another value and adds none.
  int listener = 0;
  // Lets the first error through whatever the clock reads; a clock starting at 0 would otherwise
  // begin inside the quiet period.
  bool hasPosted = false;
  double lastPostTime = 0;  // wall-clock seconds of the last report sent
  std::map<std::string, std::string> errDic;
  std::multiset<std::string> stackTraces;  // errDic's non-empty values, for the "same trace" test
  std::deque<std::string> order;           // errDic's keys, oldest first
  std::string userInfo;                    // device block, sent
  std::string publicInfo;                  // the same without the device identifiers, logged
  std::string endpoint;
  // Tells an address set to empty, which stops sending, from one never set, which uses the
  // default.
  bool endpointSet = false;
  std::function<double()> clock;
  std::function<std::string()> timeText;
  std::function<bool()> enabled;
};
State& S() {
  static State* s = new State();  // never destroyed: a late log line must find it
  return *s;
}

// The game's wall clock: in the headless runner it follows the game's time,
// so the quiet period does not depend on how fast the machine runs.
double ClockSeconds() { return engine::WallClock::NowSeconds(); }

std::string LocalTimeText() {
  std::time_t t = std::chrono::system_clock::to_time_t(engine::WallClock::Now());
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S", &tm);
  return buf;
}

// $BRICKVOLLEY_ERROR_URL, else the game's local server while one runs.
std::string DefaultEndpoint() {
  const char* env = std::getenv("BRICKVOLLEY_ERROR_URL");
  // A variable that is set but empty still wins over the local server and leaves no endpoint.
  return env ? env : LocalServer::Address();
}

bool PublishedSaysOn() {
  auto record = GameConfigHelper::GetRemoteConfig<IGameConfig>();
  return record && record->shouldOpenErrorReport();
}

}  // namespace

bool ErrorReport::InOwnLog() { return t_ownLog; }

void ErrorReport::DoSomething() {
  Init();
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    if (S().listener == 0)
      S().listener = engine::Log::AddListener([](engine::LogLevel level, const std::string& text) {
        CSLogErrorHandler(text, "", level);
      });
  }
  engine::Log::Info("错误日志汇报系统初始化");
}

void ErrorReport::Stop() {
  int id;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    id = S().listener;
    S().listener = 0;
  }
  // Called without the state lock, because the listener being removed takes that same lock.
  if (id) engine::Log::RemoveListener(id);
  std::lock_guard<std::mutex> lock(S().mutex);
  S().errDic.clear();
  S().stackTraces.clear();
  S().order.clear();
  S().hasPosted = false;
}

void ErrorReport::Init() {
  // The device facts are gathered before locking, as they may run providers. Clearing the history
  // below means an error sent earlier can be sent again.
  std::string publicInfo =
      "APPIdentifier:" + AppPlatform::ApplicationIdentifier() + "\nAppVersion:" + AppPlatform::Version();
  std::string userInfo = publicInfo + "\nUDID:" + GameUtils::GetUDID() + "\nIDFA:" + DeviceInfo::AndroidID() +
                         "\nIMEI:" + DeviceInfo::IMEI();
  std::lock_guard<std::mutex> lock(S().mutex);
  S().errDic.clear();
  S().stackTraces.clear();
  S().order.clear();
  S().hasPosted = false;
  S().userInfo = std::move(userInfo);
  S().publicInfo = std::move(publicInfo);
}

void ErrorReport::CSLogErrorHandler(const std::string& condition, const std::string& stackTrace,
                                    engine::LogLevel type) {
  // A failed post is itself logged as an error; without the own-line test it would be reported in
  // turn, again and again.
  if (type != engine::LogLevel::Error || t_ownLog) return;
  // The check is copied out and called unlocked, so it may use ErrorReport itself without
  // deadlocking.
  std::function<bool()> enabled;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    enabled = S().enabled;
  }
  bool on = false;
  try {
    on = enabled ? enabled() : PublishedSaysOn();
  } catch (...) {
    return;  // nothing to log from inside the log
  }
  if (on) AddError(condition, stackTrace);
}

bool ErrorReport::AddError(const std::string& condition, const std::string& stackTrace) {
  std::string text, logText, url;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    State& s = S();
    double now = s.clock ? s.clock() : ClockSeconds();
    // This comes before the history is touched, so an error dropped here is not remembered. With
    // an interval of 60, one sent at 100 blocks another at 130, but that other goes out if it
    // recurs at 170.
    if (s.hasPosted && now - s.lastPostTime < messageUpdateSendInterval) return false;
    // Empty traces never match each other. Lines from the log listener all carry one, so they are
    // told apart by their text alone.
    if (s.errDic.count(condition) || (!stackTrace.empty() && s.stackTraces.count(stackTrace))) return false;
    // The period starts before the post is tried, so a failed post uses it up too.
    s.hasPosted = true;
    s.lastPostTime = now;
    // At the limit the oldest error is forgotten and may be reported again: with room for 3, a
    // fourth error D pushes out A and leaves B, C and D.
    if (s.order.size() >= kMaxRememberedErrors) {
      auto oldest = s.errDic.find(s.order.front());
      if (oldest != s.errDic.end()) {
        // Erasing through the iterator removes a single entry; erasing by value would remove all
        // equal traces.
        if (!oldest->second.empty()) s.stackTraces.erase(s.stackTraces.find(oldest->second));
        s.errDic.erase(oldest);
      }
      s.order.pop_front();
    }
    s.errDic[condition] = stackTrace;
    if (!stackTrace.empty()) s.stackTraces.insert(stackTrace);
    s.order.push_back(condition);
    std::string when = s.timeText ? s.timeText() : LocalTimeText();
    std::string rest = "\nTime:" + when + "\nErrorCondition:" + condition + "\nErrorStackTrace" + stackTrace + "\n";
    text = s.userInfo + rest;
    logText = "错误日志汇报:" + s.publicInfo + rest;
    url = s.endpointSet ? s.endpoint : DefaultEndpoint();
  }
  if (!url.empty() && url.back() != '/') url += "/";
  // Runs after the lock is released. An empty address stays empty instead of becoming a bare path,
  // so HttpPost can log that no endpoint is set.
  HttpPost(url.empty() ? "" : url + kPath, text, timeOut, logText);
  // True means the error was accepted and remembered, not that it was delivered.
  return true;
}

std::string ErrorReport::Frame(const std::string& payload) { return wire::EncodeErrorFrame(payload); }

void ErrorReport::HttpPost(const std::string& url, const std::string& payload, int timeOutMs,
                           const std::string& logText) {
  // Nothing here may log on the calling thread (it may be inside the log):
  // every line, failures included, is logged by the worker as the reporter's own.
  try {
    if (url.empty() || !HttpReport::IsAllowedDestination(url)) {
      std::string why = url.empty() ? "no endpoint set" : url + " is neither https nor this machine";
      HTTPRequest::RunOnWorker([logText, why] {
        if (!logText.empty()) OwnLog(engine::LogLevel::Info, logText);
        OwnLog(engine::LogLevel::Warning, "错误日志汇报未发送: " + why);
      });
      return;
    }
    HTTPRequest request(url, "POST", timeOutMs, [logText](const HTTPResponse& r) {
      if (!logText.empty()) OwnLog(engine::LogLevel::Info, logText);
      // A reply of 500 without an error text is logged as "status 500".
      if (r.statusCode == HTTPRequest::ERR_EXCEPTION || r.statusCode >= 400)
        OwnLog(engine::LogLevel::Error,
               "错误日志汇报失败: " + (r.error.empty() ? "status " + std::to_string(r.statusCode) : r.error));
    });
    request.SetPostBytes(Frame(payload), "application/octet-stream");
    request.Start();
  } catch (...) {
    // Could not even queue the post; there is no thread left to say so on.
  }
}

void ErrorReport::SetEndpoint(const std::string& baseUrl) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().endpoint = baseUrl;
  S().endpointSet = true;
}

std::string ErrorReport::Endpoint() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().endpointSet ? S().endpoint : DefaultEndpoint();
}

// AddError calls this function while holding the state lock, so it must not call ErrorReport or
// log an error. An empty one brings back the wall clock.
void ErrorReport::SetClock(std::function<double()> seconds) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().clock = std::move(seconds);
}
// Called under the same lock as the clock, with the same limits.
void ErrorReport::SetTimeText(std::function<std::string()> text) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().timeText = std::move(text);
}
// An empty check hands the decision back to the published record.
void ErrorReport::SetEnabledCheck(std::function<bool()> enabled) {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().enabled = std::move(enabled);
}

std::size_t ErrorReport::RememberedCount() {
  std::lock_guard<std::mutex> lock(S().mutex);
  return S().errDic.size();
}
