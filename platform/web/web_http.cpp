// engine::Http in the browser: each transfer is an emscripten_fetch (an
// XMLHttpRequest), whose completion the browser reports between frames. The
// reply is kept until the next Poll(), so callbacks run on the frame loop as
// on the desktop and a cancelled transfer's callback never runs. The browser
// verifies certificates itself; it also applies its cross-origin rules, so a
// server the page talks to must allow the page's origin.
#include <emscripten/fetch.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/engine.h"
#include "platform/http.h"
#include "platform/log.h"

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
    const uint64_t id = nextId_++;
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
      finished_.emplace_back(id, std::move(t));
      return {id};
    }
    Transfer* raw = t.get();
    running_[id] = std::move(t);
    raw->fetch = emscripten_fetch(&attr, raw->request.url.c_str());
    return {id};
  }

  void Cancel(uint64_t id) {
    auto it = running_.find(id);
    if (it != running_.end()) {
      if (it->second->fetch) emscripten_fetch_close(it->second->fetch);
      running_.erase(it);
    }
    for (auto f = finished_.begin(); f != finished_.end(); ++f)
      if (f->first == id) {
        finished_.erase(f);
        break;
      }
  }

  void Poll() {
    auto done = std::move(finished_);
    finished_.clear();
    for (auto& [id, t] : done) {
      if (!t->done) continue;
      try {
        t->done(t->response);
      } catch (const std::exception& e) {
        Log::Error(std::string("http callback failed: ") + e.what());
      }
    }
  }

  size_t InFlight() const { return running_.size() + finished_.size(); }

 private:
  // A reply past its bound is cut off as it arrives (a declared length past
  // it at once), as the desktop's client does.
  static void OnProgress(emscripten_fetch_t* fetch) {
    Fetches& self = Get();
    const uint64_t id = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(fetch->userData));
    auto it = self.running_.find(id);
    if (it == self.running_.end()) return;
    const std::size_t limit = it->second->request.maxReplyBytes;
    if (fetch->totalBytes <= limit && fetch->dataOffset + fetch->numBytes <= limit) return;
    std::unique_ptr<Transfer> t = std::move(it->second);
    self.running_.erase(it);
    t->fetch = nullptr;
    t->response.error = ReplySink{nullptr, limit}.Error();
    emscripten_fetch_close(fetch);
    self.finished_.emplace_back(id, std::move(t));
  }

  static void OnDone(emscripten_fetch_t* fetch) {
    Fetches& self = Get();
    const uint64_t id = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(fetch->userData));
    auto it = self.running_.find(id);
    if (it == self.running_.end()) {
      emscripten_fetch_close(fetch);
      return;
    }
    std::unique_ptr<Transfer> t = std::move(it->second);
    self.running_.erase(it);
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
    self.finished_.emplace_back(id, std::move(t));
  }

  void Hook() {
    if (hooked_) return;
    hooked_ = true;
    Engine::Instance().AddHook(FramePhase::Update, [] { Http::Poll(); });
    Engine::Instance().AddResetHook([this] {
      for (auto& [id, t] : running_)
        if (t->fetch) emscripten_fetch_close(t->fetch);
      running_.clear();
      finished_.clear();
    });
  }

  std::map<uint64_t, std::unique_ptr<Transfer>> running_;
  std::vector<std::pair<uint64_t, std::unique_ptr<Transfer>>> finished_;
  uint64_t nextId_ = 1;
  bool hooked_ = false;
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
