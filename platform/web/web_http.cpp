// engine::Http in the browser: each transfer is an emscripten_fetch (an
// XMLHttpRequest), whose completion the browser reports between frames. The
// reply is kept until the next Poll(), so callbacks run on the frame loop as
// on the desktop and a cancelled transfer's callback never runs. The browser
// verifies certificates itself; it also applies its cross-origin rules, so a
// server the page talks to must allow the page's origin.
#include <emscripten/fetch.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/http_transfers.h"

namespace engine {
namespace {

struct Transfer {
  HttpRequest request;
  HttpResponse response;
  Http::Done done;
  emscripten_fetch_t* fetch = nullptr;
  // The header list as the fetch wants it: name, value, ..., null.
  std::vector<const char*> headerPointers;
};

class Fetches {
 public:
  static Fetches& Get() {
    static Fetches* f = new Fetches();
    return *f;
  }

  HttpHandle Add(std::unique_ptr<Transfer> t) {
    Hook();
    const uint64_t id = transfers_.NextId();
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    const std::string method = t->request.method.empty() ? "GET" : t->request.method;
    std::snprintf(attr.requestMethod, sizeof attr.requestMethod, "%s", method.c_str());
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = t->request.timeoutSeconds > 0 ? static_cast<unsigned long>(t->request.timeoutSeconds) * 1000 : 0;
    for (auto& [name, value] : t->request.headers) {
      t->headerPointers.push_back(name.c_str());
      t->headerPointers.push_back(value.c_str());
    }
    t->headerPointers.push_back(nullptr);
    attr.requestHeaders = t->headerPointers.data();
    if (method != "GET") {
      attr.requestData = t->request.body.data();
      attr.requestDataSize = t->request.body.size();
    }
    attr.userData = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
    attr.onsuccess = &Fetches::OnDone;
    attr.onerror = &Fetches::OnDone;
    attr.onprogress = &Fetches::OnProgress;
    // Only http(s) addresses, as the desktop's client allows; anything else
    // (an unfilled "{localServer}" among them) would be read by the browser as
    // a path on the page's own site.
    const std::string& url = t->request.url;
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
      t->response.error = "not an http or https address: " + url;
      transfers_.Finish(id, std::move(t));
      return {id};
    }
    Transfer* raw = t.get();
    transfers_.Run(id, std::move(t));
    raw->fetch = emscripten_fetch(&attr, raw->request.url.c_str());
    return {id};
  }

  void Cancel(uint64_t id) { transfers_.Cancel(id, &Fetches::Release); }
  void Poll() { transfers_.RunCallbacks(); }
  size_t InFlight() const { return transfers_.InFlight(); }

 private:
  static uint64_t IdOf(emscripten_fetch_t* fetch) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(fetch->userData));
  }
  static void Release(Transfer& t) {
    if (t.fetch) emscripten_fetch_close(t.fetch);
  }

  // A reply past its bound is cut off as it arrives (a declared length past
  // it at once), as the desktop's client does.
  static void OnProgress(emscripten_fetch_t* fetch) {
    HttpTransfers<Transfer>& transfers = Get().transfers_;
    const uint64_t id = IdOf(fetch);
    Transfer* running = transfers.FindRunning(id);
    if (!running) return;
    const std::size_t limit = running->request.maxReplyBytes;
    if (fetch->totalBytes <= limit && fetch->dataOffset + fetch->numBytes <= limit) return;
    std::unique_ptr<Transfer> t = transfers.TakeRunning(id);
    t->fetch = nullptr;
    t->response.error = ReplySink{nullptr, limit}.Error();
    emscripten_fetch_close(fetch);
    transfers.Finish(id, std::move(t));
  }

  static void OnDone(emscripten_fetch_t* fetch) {
    HttpTransfers<Transfer>& transfers = Get().transfers_;
    const uint64_t id = IdOf(fetch);
    std::unique_ptr<Transfer> t = transfers.TakeRunning(id);
    if (!t) {
      emscripten_fetch_close(fetch);
      return;
    }
    t->fetch = nullptr;
    // status 0: no answer at all (network error, refused by the browser's
    // cross-origin rules, or the time-out).
    t->response.status = fetch->status;
    if (fetch->status == 0) {
      t->response.error = fetch->statusText[0] ? fetch->statusText : "the browser reported no response";
      t->response.timedOut = std::string(fetch->statusText).find("imeout") != std::string::npos;
    } else if (fetch->numBytes > t->request.maxReplyBytes) {
      t->response.status = 0;
      t->response.error = ReplySink{nullptr, t->request.maxReplyBytes}.Error();
    } else if (fetch->data && fetch->numBytes > 0) {
      t->response.body.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
    }
    emscripten_fetch_close(fetch);
    transfers.Finish(id, std::move(t));
  }

  void Hook() { transfers_.HookOnce(&Fetches::Release); }

  HttpTransfers<Transfer> transfers_;
};

}  // namespace

HttpHandle Http::Send(HttpRequest request, Done done) {
  auto t = std::make_unique<Transfer>();
  t->request = std::move(request);
  t->done = std::move(done);
  return Fetches::Get().Add(std::move(t));
}
void Http::Cancel(HttpHandle handle) { Fetches::Get().Cancel(handle.id); }
void Http::Poll() { Fetches::Get().Poll(); }
size_t Http::InFlight() { return Fetches::Get().InFlight(); }
// The page's thread cannot wait for the network: answers arrive only when
// control is back with the browser.
bool Http::WaitForTransfers(double) { return Fetches::Get().InFlight() == 0; }
HttpResponse Http::SendBlocking(const HttpRequest&) {
  HttpResponse r;
  r.error = "blocking transfers are not available in the browser";
  return r;
}
// The browser's own certificate store is the only one.
void Http::SetCaFile(const std::string&) {}

}  // namespace engine
