/*
 * Runs HTTP transfers on libcurl in two ways. Http::Send wraps the request in a heap-allocated
 * Transfer, which either waits in Waiters() while held or goes to Multi, which attaches it to a
 * shared multi handle; Poll then advances the transfers, collects the ended ones and runs their
 * callbacks. SendBlocking uses an easy handle of its own and touches neither Multi nor the waiting
 * list. Only the CA path is locked: ids, waiting transfers and Multi's bookkeeping are not, so all
 * calls except SendBlocking and SetCaFile belong on one thread.
 */
#include "platform/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/http_transfers.h"

namespace engine {

namespace {

std::mutex g_caMutex;
std::string g_caFile;

// Returns a copy, so the path stays valid after the lock is gone even if SetCaFile replaces it
// meanwhile.
std::string CaFile() {
  std::lock_guard<std::mutex> lock(g_caMutex);
  return g_caFile;
}

void GlobalInit() {
  // Reached from both Multi's constructor and SendBlocking, possibly on different threads;
  // call_once makes the later callers wait until the first initialization is complete.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One transfer: the easy handle and everything it points into.
struct Transfer {
  HttpRequest request;
  HttpResponse response;
  ReplySink sink;
  curl_slist* headers = nullptr;
  CURL* easy = nullptr;
  char errorBuffer[CURL_ERROR_SIZE] = {0};
  Http::Done done;

  ~Transfer() {
    // The easy handle goes first because it still refers to the header list, the request body and
    // the error buffer. The members themselves are destroyed only after this body has run.
    if (easy) curl_easy_cleanup(easy);
    if (headers) curl_slist_free_all(headers);
  }

  // Builds the easy handle from `request`. From here on libcurl holds pointers into this object
  // (errorBuffer, sink, the request body), so the Transfer must stay at its address and
  // `request.body` must not change until the handle is cleaned up. Returns false with `easy` still
  // null when no handle could be made.
  bool Prepare() {
    easy = curl_easy_init();
    if (!easy) return false;
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    // Keeps libcurl from using signals for timeouts, which matters because SendBlocking runs on
    // worker threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    sink.body = &response.body;
    sink.limit = request.maxReplyBytes;
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, ReplySink::Write);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
    // A declared length past the bound is refused before any of the body is read.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(std::min<std::size_t>(request.maxReplyBytes, INT64_MAX)));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Limits redirect targets to https. Following redirects is not switched on here, so a 302
    // comes back as the reply itself, with status 302.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    std::string ca = CaFile();
    if (!ca.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, ca.c_str());
    // With 0 the option is left unset, and libcurl's default is no limit.
    if (request.timeoutSeconds > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT, static_cast<long>(request.timeoutSeconds));
    if (request.method == "POST") {
      curl_easy_setopt(easy, CURLOPT_POST, 1L);
      // libcurl does not copy POSTFIELDS. The explicit size lets the body contain zero bytes,
      // which would otherwise end it early.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    } else if (request.method != "GET") {
      // Changes only the verb: a method other than POST is sent without `request.body`.
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    for (auto& [name, value] : request.headers) headers = curl_slist_append(headers, (name + ": " + value).c_str());
    // No "Expect: 100-continue" round trip for small posts.
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    return true;
  }

  void Finish(CURLcode code) {
    // Tested before the general error case because a body cut off by the sink ends as a plain
    // write error. The sink covers replies without a declared length, CURLE_FILESIZE_EXCEEDED
    // those that declare too much; both report the same message and an empty body.
    if (sink.overflowed || code == CURLE_FILESIZE_EXCEEDED) {
      response.body.clear();
      response.error = sink.Error();
    } else if (code == CURLE_OK) {
      // Status is filled in only for a completed transfer, so it stays 0 after any failure. A 404
      // is a completed transfer: status 404 and no error.
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
    } else {
      response.timedOut = code == CURLE_OPERATION_TIMEDOUT;
      // errorBuffer holds the more specific text but may be left empty. `error` must end up
      // non-empty, since transportOk() judges by that alone.
      response.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
      if (response.error.empty()) response.error = "transfer failed";
    }
  }
};

// Transfer ids, shared by the waiting and the started ones.
uint64_t g_nextId = 1;

// Transfers sent while held: nothing of libcurl is touched until release.
struct Waiting {
  bool held = false;
  bool hooked = false;
  std::vector<std::pair<uint64_t, std::unique_ptr<Transfer>>> transfers;
};
// Allocated once and never destroyed, so no static destructor can take the list away from a late
// caller at exit.
Waiting& Waiters() {
  static Waiting* w = new Waiting();
  return *w;
}

class Multi {
 public:
  static Multi& Get() {
    static Multi* m = [] {
      Multi* made = new Multi();
      Made().store(made, std::memory_order_release);
      return made;
    }();
    return *m;
  }
  // Null until a transfer was first sent: asking what is in flight before
  // then must not start the network stack (a headless run that sends
  // nothing never loads it).
  static Multi* IfMade() { return Made().load(std::memory_order_acquire); }

  HttpHandle Add(uint64_t id, std::unique_ptr<Transfer> t) {
    // Hooks come before Prepare so that even a transfer that fails here has a frame poll to
    // deliver its callback. Failures are queued as finished, never reported from inside Send.
    Hook();
    if (!t->Prepare()) {
      t->response.error = "could not create a transfer";
      transfers_.Finish(id, std::move(t));
      return {id};
    }
    // The id travels with the easy handle, so Collect can find the transfer again, or learn that
    // it is gone.
    curl_easy_setopt(t->easy, CURLOPT_PRIVATE, reinterpret_cast<void*>(id));
    CURLMcode rc = curl_multi_add_handle(multi_, t->easy);
    if (rc != CURLM_OK) {
      t->response.error = curl_multi_strerror(rc);
      transfers_.Finish(id, std::move(t));
      return {id};
    }
    transfers_.Run(id, std::move(t));
    return {id};
  }

  void Cancel(uint64_t id) {
    transfers_.Cancel(id, [this](Transfer& t) { Release(t); });
  }

  // Advances the transfers and moves the finished ones to the finished list.
  void Collect() {
    if (!transfers_.AnyRunning()) return;
    int still = 0;
    curl_multi_perform(multi_, &still);
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
      if (msg->msg != CURLMSG_DONE) continue;
      void* priv = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
      uint64_t id = reinterpret_cast<uint64_t>(priv);
      std::unique_ptr<Transfer> t = transfers_.TakeRunning(id);
      if (!t) continue;
      // The result is read before Release because the message does not survive
      // curl_multi_remove_handle. Release in turn must precede the Transfer's destruction, which
      // cleans up the easy handle.
      t->Finish(msg->data.result);
      Release(*t);
      transfers_.Finish(id, std::move(t));
    }
  }

  void Poll() {
    Collect();
    transfers_.RunCallbacks();
  }

  size_t InFlight() const { return transfers_.InFlight(); }

  // Drives running transfers without running callbacks. With maxSeconds 0 it still collects once,
  // then returns false if anything is left.
  bool Settle(double maxSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
    while (transfers_.AnyRunning()) {
      Collect();
      if (!transfers_.AnyRunning()) break;
      const auto left = deadline - std::chrono::steady_clock::now();
      if (left <= std::chrono::steady_clock::duration::zero()) return false;
      // Waits at most 50 ms at a time. The added 1 makes up for truncation: 12.7 ms left gives 13,
      // and 0.4 ms left gives 1 instead of a busy loop of zero waits.
      const auto waitMs = std::min<long long>(
          50, std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1);
      curl_multi_poll(multi_, nullptr, 0, static_cast<int>(waitMs), nullptr);
    }
    return true;
  }

 private:
  Multi() {
    GlobalInit();
    multi_ = curl_multi_init();
  }
  void Release(Transfer& t) { curl_multi_remove_handle(multi_, t.easy); }
  void Hook() {
    transfers_.HookOnce([this](Transfer& t) { Release(t); },
                        [this] {
                          // A fresh connection cache: kept-alive connections would hold a
                          // server that is stopped next (tests, the runner) for its idle time.
                          curl_multi_cleanup(multi_);
                          multi_ = curl_multi_init();
                        });
  }

  static std::atomic<Multi*>& Made() {
    static std::atomic<Multi*> made{nullptr};
    return made;
  }

  CURLM* multi_ = nullptr;
  HttpTransfers<Transfer> transfers_;
};

}  // namespace

HttpHandle Http::Send(HttpRequest request, Done done) {
  auto t = std::make_unique<Transfer>();
  t->request = std::move(request);
  t->done = std::move(done);
  // Ids start at 1, so a returned handle always tests true. A held transfer keeps this id when it
  // is released, so its handle stays good for Cancel.
  const uint64_t id = g_nextId++;
  Waiting& w = Waiters();
  if (w.held) {
    w.transfers.emplace_back(id, std::move(t));
    return {id};
  }
  return Multi::Get().Add(id, std::move(t));
}

void Http::Cancel(HttpHandle handle) {
  auto& waiting = Waiters().transfers;
  // A waiting transfer has no libcurl handle yet, so erasing it is enough. Handle id 0 matches
  // nothing.
  std::erase_if(waiting, [&](const auto& w) { return w.first == handle.id; });
  if (Multi* m = Multi::IfMade()) m->Cancel(handle.id);
}

void Http::Poll() {
  if (Multi* m = Multi::IfMade()) m->Poll();
}

size_t Http::InFlight() {
  Multi* m = Multi::IfMade();
  return Waiters().transfers.size() + (m ? m->InFlight() : 0);
}

bool Http::WaitForTransfers(double maxSeconds) {
  Multi* m = Multi::IfMade();
  const bool settled = !m || m->Settle(maxSeconds);
  // Held transfers cannot progress here, so any of them makes the answer false, even when all
  // started ones have ended.
  return settled && Waiters().transfers.empty();
}

void Http::Hold(bool on) {
  Waiting& w = Waiters();
  if (!w.hooked) {
    w.hooked = true;
    // The reset empties the waiting list but leaves `held` as it was.
    Engine::Instance().AddResetHook([] { Waiters().transfers.clear(); });
  }
  w.held = on;
  if (on) return;
  auto release = std::move(w.transfers);
  w.transfers.clear();
  for (auto& [id, t] : release) Multi::Get().Add(id, std::move(t));
}

HttpResponse Http::SendBlocking(const HttpRequest& request) {
  // Needed here as well, because Multi may never have been created.
  GlobalInit();
  Transfer t;
  t.request = request;
  if (!t.Prepare()) {
    t.response.error = "could not create a transfer";
    return t.response;
  }
  t.Finish(curl_easy_perform(t.easy));
  return t.response;
}

void Http::SetCaFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_caMutex);
  g_caFile = path;
}

}  // namespace engine
