/*
 * Posts report texts over HTTP one at a time, ignoring the answers. WebPost checks the
 * destination, queues the bytes and calls SendNext, which sends the front entry and is called
 * again by its callback, so a finished transfer starts the next. EventReport supplies the base
 * address and paths on top of this queue. The queue takes no lock, so calls and callbacks must not
 * overlap across threads.
 */
#include "reward/http_report.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "config/local_server.h"
#include "platform/engine.h"
#include "platform/http.h"
#include "platform/log.h"

namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The host part of an http(s) address, lower-cased, brackets kept for IPv6.
std::string HostOf(const std::string& url, size_t afterScheme) {
  size_t end = url.find_first_of("/?#", afterScheme);
  std::string authority = url.substr(afterScheme, end == std::string::npos ? std::string::npos : end - afterScheme);
  // Text before the last @ is user information and not the host: "localhost@b" has to be judged as
  // "b".
  if (size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  if (!authority.empty() && authority[0] == '[') {
    // Bracketed addresses hold colons of their own, so they are cut at the bracket: "[::1]:8080"
    // gives "[::1]".
    size_t close = authority.find(']');
    return Lower(close == std::string::npos ? authority : authority.substr(0, close + 1));
  }
  if (size_t colon = authority.find(':'); colon != std::string::npos) authority.resize(colon);
  return Lower(authority);
}

bool IsLoopbackHost(const std::string& host) {
  if (host == "localhost" || host == "[::1]") return true;
  // 127.0.0.0/8 as a dotted quad of decimal numbers.
  if (host.rfind("127.", 0) != 0) return false;
  int parts = 0;
  size_t i = 0;
  // The <= lets a trailing dot produce an empty last part, so "127.0.0.1." is refused.
  while (i <= host.size()) {
    size_t dot = host.find('.', i);
    std::string part = host.substr(i, dot == std::string::npos ? std::string::npos : dot - i);
    // The length test comes before stoi, which throws on a number too large for int. "127.1"
    // passes here but fails on the count of four.
    if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), ::isdigit) || std::stoi(part) > 255)
      return false;
    ++parts;
    if (dot == std::string::npos) break;
    i = dot + 1;
  }
  return parts == 4;
}

}  // namespace

bool HttpReport::IsAllowedDestination(const std::string& url) {
  std::string lower = Lower(url.substr(0, 8));
  if (lower.rfind("https://", 0) == 0) return !HostOf(url, 8).empty();
  if (lower.rfind("http://", 0) == 0) return IsLoopbackHost(HostOf(url, 7));
  return false;
}

bool HttpReport::WebPost(const std::string& url, const std::string& bytes, const std::string& contentType,
                         int timeOutMs) {
  if (!IsAllowedDestination(url)) {
    engine::Log::Warning("report not sent: " + url + " is neither https nor this machine");
    return false;
  }
  // A full queue gives up its oldest waiting entry; the one being sent has already left the queue.
  if (queue_.size() >= kMaxQueued) queue_.pop_front();
  queue_.push_back({url, bytes, contentType, timeOutMs});
  SendNext();
  return true;
}

void HttpReport::SendNext() {
  if (sending_ || queue_.empty()) return;
  Queued next = std::move(queue_.front());
  queue_.pop_front();
  engine::HttpRequest request;
  request.method = "POST";
  request.url = next.url;
  request.body = std::move(next.bytes);
  request.headers = {{"Content-Type", next.contentType}};
  // Whole seconds, rounded down but at least 1: 5000 gives 5, 400 gives 1.
  request.timeoutSeconds = std::max(1, next.timeOutMs / 1000);
  sending_ = true;
  // The answer is ignored; its arrival (or failure) lets the next one go.
  engine::Http::Send(std::move(request), [this](const engine::HttpResponse&) {
    sending_ = false;
    SendNext();
  });
}

void HttpReport::ResetQueue() {
  queue_.clear();
  // The dropped transfer will not call back, so without this SendNext would return early from then
  // on.
  sending_ = false;
}

EventReport::EventReport() {
  Init(DefaultUrl());
  // A reset engine drops its transfers without their callbacks.
  engine::Engine::Instance().AddResetHook([this] { ResetQueue(); });
}

EventReport* EventReport::GetInstance() {
  static EventReport* instance = new EventReport();
  return instance;
}

std::string EventReport::DefaultUrl() {
  const char* env = std::getenv("BRICKVOLLEY_REPORT_URL");
  return env ? env : "";
}

std::string EventReport::BaseUrl() const {
  // Resolved at each post, so a local server started later is still found.
  std::string url = severUrl.empty() ? LocalServer::Address() : severUrl;
  if (!url.empty() && url.back() != '/') url += "/";
  return url;
}

void EventReport::Init(const std::string& url) {
  severUrl = url;
  if (!severUrl.empty() && severUrl.back() != '/') severUrl += "/";
  warnedUnset_ = false;
}

bool EventReport::SendEvent(const std::string& text) { return Post("report/event", text); }
bool EventReport::Login(const std::string& text) { return Post("report/login", text); }

bool EventReport::Post(const std::string& path, const std::string& text) {
  std::string base = BaseUrl();
  if (base.empty()) {
    if (!warnedUnset_) engine::Log::Warning("report server address not set; reports are not sent");
    warnedUnset_ = true;
    return false;
  }
  return WebPost(base + path, text, "application/json; charset=utf-8", timeOut);
}
