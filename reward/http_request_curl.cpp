// The desktop's transfers: libcurl on a small pool of worker threads.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "reward/http_request.h"

namespace {

// Jobs are taken in queue order, but with two threads a later job can finish before an earlier
// one.
constexpr int kWorkers = 2;

// The workers: a first-in first-out queue drained by a few threads. On exit
// queued requests are dropped and the running ones finish within their
// time-outs, so no thread outlives the process's statics.
class Workers {
 public:
  // Built on first use; its destructor runs at process exit and joins the threads.
  static Workers& Get() {
    static Workers workers;
    return workers;
  }

  void Post(std::function<void()> job) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Threads start with the first job, so a process that never posts has none. New threads block
    // on mutex_ until this call returns.
    if (threads_.empty())
      for (int i = 0; i < kWorkers; ++i) threads_.emplace_back([this] { Run(); });
    queue_.push_back(std::move(job));
    // Counted when queued, not when started, so WaitIdle cannot see zero between a job's removal
    // from the queue and its run.
    ++inFlight_;
    wake_.notify_one();
  }

  size_t InFlight() {
    std::lock_guard<std::mutex> lock(mutex_);
    return inFlight_;
  }

  bool WaitIdle(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return idle_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return inFlight_ == 0; });
  }

  ~Workers() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
      // Only the dropped jobs are subtracted; running ones count themselves down in Run. With 5 in
      // flight and 3 of them queued, 2 remain.
      inFlight_ -= queue_.size();
      queue_.clear();
    }
    // The lock is released before joining, because a worker needs it to finish its current job and
    // to see stop_.
    wake_.notify_all();
    for (auto& t : threads_) t.join();
  }

 private:
  void Run() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        // The wait ends with an empty queue only when stop_ is set, so this is the thread's way
        // out.
        if (queue_.empty()) return;
        job = std::move(queue_.front());
        queue_.pop_front();
      }
      try {
        // Runs without the lock, so a callback may itself call Start, which takes the same mutex.
        job();
      } catch (...) {
        // A callback's failure stays on this thread; the next job still runs.
      }
      std::lock_guard<std::mutex> lock(mutex_);
      if (--inFlight_ == 0) idle_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  size_t inFlight_ = 0;
  bool stop_ = false;
};

}  // namespace

void HTTPRequest::Start() const {
  // The worker gets its own copy, so the caller may change or destroy the request right after
  // Start.
  HTTPRequest copy = *this;
  Workers::Get().Post([copy = std::move(copy)] {
    HTTPResponse response = copy.Perform();
    if (copy.callback) copy.callback(response);
  });
}
void HTTPRequest::RunOnWorker(std::function<void()> job) {
  if (job) Workers::Get().Post(std::move(job));
}
size_t HTTPRequest::InFlight() { return Workers::Get().InFlight(); }
bool HTTPRequest::WaitIdle(int timeoutMs) { return Workers::Get().WaitIdle(timeoutMs); }

HTTPResponse HTTPRequest::Perform() const {
  static std::once_flag once;
  // Both workers can arrive here at once; global setup must happen once and before any handle is
  // made.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  HTTPResponse response;
  CURL* easy = curl_easy_init();
  if (!easy) {
    response.statusCode = ERR_EXCEPTION;
    response.error = "could not create a transfer";
    return response;
  }
  char errorBuffer[CURL_ERROR_SIZE] = {0};
  curl_slist* list = nullptr;
  std::string body;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  // Keeps libcurl from using signals for time-outs, which do not mix with several threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
  engine::ReplySink sink{&response.responseBytes, maxReplyBytes};
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, engine::ReplySink::Write);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
  // Turns away a reply whose announced length is too large; the sink watches the bytes that really
  // arrive. The cap keeps the value within the signed curl_off_t.
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                   static_cast<curl_off_t>(std::min<std::size_t>(maxReplyBytes, INT64_MAX)));
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // Following redirects is off by libcurl's default, so a 302 is reported as the status; this
  // limit matters only if following is turned on.
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  if (timeout > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout));
  std::string type = contentType;
  if (method == "POST") {
    if (postBytes) {
      body = *postBytes;
    } else if (!postBuilder.empty()) {
      body = FormText();
      if (type.empty()) type = "application/x-www-form-urlencoded";
    }
    // An unnamed body still goes out as bytes, not as a form.
    if (type.empty()) type = "application/octet-stream";
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // libcurl keeps this pointer without copying, so body must live, unchanged, until the transfer
    // ends. The explicit size lets the body contain zero bytes.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  } else if (method != "GET") {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  for (auto& [k, v] : headers) list = curl_slist_append(list, (k + ": " + v).c_str());
  if (!type.empty()) list = curl_slist_append(list, ("Content-Type: " + type).c_str());
  // A header name without a value removes the header, so larger posts do not wait for a "100
  // Continue" answer.
  list = curl_slist_append(list, "Expect:");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
  std::string proxyText;
  if (proxy) {
    proxyText = proxy->first + ":" + std::to_string(proxy->second);
    curl_easy_setopt(easy, CURLOPT_PROXY, proxyText.c_str());
  }
  std::string rangeText;
  if (range >= 0) {
    // An open-ended range: 100 gives "100-", everything from byte 100 on.
    rangeText = std::to_string(range) + "-";
    curl_easy_setopt(easy, CURLOPT_RANGE, rangeText.c_str());
  }
  CURLcode code = curl_easy_perform(easy);
  // Tested before the general result so that an oversized reply is reported as such, and its
  // partial body is cleared.
  if (sink.overflowed || code == CURLE_FILESIZE_EXCEEDED) {
    response.statusCode = ERR_EXCEPTION;
    response.responseBytes.clear();
    response.error = sink.Error();
  } else if (code == CURLE_OK) {
    // A 404 or 500 also lands here with its own status; ERR_EXCEPTION is kept for failed
    // transfers.
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.statusCode);
  } else {
    response.statusCode = ERR_EXCEPTION;
    response.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
  }
  // Freed only after the transfer, since libcurl uses the list itself rather than a copy.
  curl_slist_free_all(list);
  curl_easy_cleanup(easy);
  return response;
}
