// The error reporter's client in the browser build (compiled only there):
// the page has no worker threads, so a request goes out through the
// engine's fetch transfers and its callback runs on the frame loop when the
// answer is in; jobs run on the next frame, never inside the caller (which
// may be the log itself).
#ifdef __EMSCRIPTEN__
#include <deque>

#include "platform/engine.h"
#include "platform/http.h"
#include "reward/http_request.h"

namespace {

struct Queue {
  std::deque<std::function<void()>> jobs;
  size_t requests = 0;
  bool hooked = false;
};

Queue& Q() {
  static Queue* q = new Queue();
  return *q;
}

void Hook() {
  Queue& q = Q();
  if (q.hooked) return;
  q.hooked = true;
  engine::Engine::Instance().AddHook(engine::FramePhase::Update, [] {
    auto jobs = std::move(Q().jobs);
    Q().jobs.clear();
    for (auto& job : jobs) {
      try {
        job();
      } catch (...) {
        // A job's failure stays with it; the next one still runs.
      }
    }
  });
}

}  // namespace

void HTTPRequest::Start() const {
  Hook();
  engine::HttpRequest r;
  r.method = method;
  r.url = url;
  r.timeoutSeconds = timeout > 0 ? (timeout + 999) / 1000 : 0;
  r.maxReplyBytes = maxReplyBytes;
  std::string type = contentType;
  if (method == "POST") {
    if (postBytes) {
      r.body = *postBytes;
    } else if (!postBuilder.empty()) {
      r.body = FormText();
      if (type.empty()) type = "application/x-www-form-urlencoded";
    }
    // An unnamed body still goes out as bytes, not as a form.
    if (type.empty()) type = "application/octet-stream";
  }
  for (auto& [k, v] : headers) r.headers.emplace_back(k, v);
  if (!type.empty()) r.headers.emplace_back("Content-Type", type);
  ++Q().requests;
  Callback cb = callback;
  engine::Http::Send(std::move(r), [cb](const engine::HttpResponse& answer) {
    --Q().requests;
    HTTPResponse response;
    response.statusCode = answer.transportOk() ? answer.status : ERR_EXCEPTION;
    response.responseBytes = answer.body;
    response.error = answer.error;
    if (cb) cb(response);
  });
}

void HTTPRequest::RunOnWorker(std::function<void()> job) {
  if (!job) return;
  Hook();
  Q().jobs.push_back(std::move(job));
}

size_t HTTPRequest::InFlight() { return Q().jobs.size() + Q().requests; }

bool HTTPRequest::WaitIdle(int) { return InFlight() == 0; }

HTTPResponse HTTPRequest::Perform() const {
  HTTPResponse response;
  response.statusCode = ERR_EXCEPTION;
  response.error = "blocking transfers are not available in the browser";
  return response;
}

#endif  // __EMSCRIPTEN__
