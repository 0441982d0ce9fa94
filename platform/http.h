#pragma once
// HTTP(S) client on libcurl.
//
// Send() is non-blocking: transfers run on libcurl's multi interface, polled
// once per frame from the frame loop, and each completion callback runs on
// the main thread during that poll. SendBlocking() is for worker threads.
// Certificates and host names are always verified; a test may add its own
// certificate authority with SetCaFile().
//
// A reply body is bounded (HttpRequest::maxReplyBytes): a larger one is cut
// off where it crosses the bound and reported as a transport failure with an
// empty body, so a broken or hostile server cannot make the game hold an
// unbounded answer in memory.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// Far above any answer the game's servers send (replies are a few kilobytes,
// the configuration document tens of kilobytes).
inline constexpr std::size_t kDefaultMaxReplyBytes = std::size_t{4} << 20;

struct HttpRequest {
  std::string method = "POST";  // "GET" or "POST"
  std::string url;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  int timeoutSeconds = 10;  // whole transfer; 0 means no limit
  std::size_t maxReplyBytes = kDefaultMaxReplyBytes;  // a longer body fails the transfer
};

struct HttpResponse {
  long status = 0;     // HTTP status, 0 when no response arrived
  std::string body;
  std::string error;   // transport failure (DNS, TLS, timeout, ...), empty otherwise
  bool timedOut = false;
  bool transportOk() const { return error.empty(); }
  bool ok() const { return error.empty() && status >= 200 && status < 300; }
};

// Collects a reply body up to a bound, as a libcurl write callback
// (CURLOPT_WRITEFUNCTION with the sink as CURLOPT_WRITEDATA): past the bound it
// takes nothing more, which ends the transfer with a write error.
struct ReplySink {
  std::string* body = nullptr;
  std::size_t limit = kDefaultMaxReplyBytes;
  bool overflowed = false;
  static std::size_t Write(char* data, std::size_t size, std::size_t count, void* sink);
  // The error a transfer cut off by the bound reports.
  std::string Error() const;
};

struct HttpHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

class Http {
 public:
  using Done = std::function<void(const HttpResponse&)>;

  static HttpHandle Send(HttpRequest request, Done done);
  // Drops a transfer; its callback never runs.
  static void Cancel(HttpHandle handle);
  // Advances transfers and runs the callbacks of finished ones. The frame
  // loop calls it every frame; tools without a loop may call it themselves.
  static void Poll();
  static size_t InFlight();
  // While held, new transfers wait, in the order they were sent, instead of
  // starting; releasing starts them. The windowed app holds them until its
  // first frame is up, so loading the HTTP library and opening connections
  // do not delay that frame. A waiting transfer counts as in flight, Cancel
  // drops it, and an engine reset drops every waiting one. Main thread.
  static void Hold(bool on);
  // Blocks up to `maxSeconds` of real time until every transfer has finished
  // (the headless runner, so that answers arrive on the same frame however
  // fast the machine is). Their callbacks still run at the next Poll(), on
  // the frame loop. False when some were still running at the limit.
  static bool WaitForTransfers(double maxSeconds);
  // Blocks the calling thread until the transfer ends.
  static HttpResponse SendBlocking(const HttpRequest& request);

  // Extra trusted certificate authority (PEM file); empty restores the system set.
  static void SetCaFile(const std::string& path);
};

}  // namespace engine
