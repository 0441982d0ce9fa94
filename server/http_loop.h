// The connection side of the server: HTTP/1.1 and TLS on an event loop
// (Boost.Asio on epoll, one loop per thread, Boost.Beast's parser), with a
// limit on everything a client controls. Requests are handed to one handler
// that answers when it likes, from any thread; a reply goes out in one write.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace server {

struct HttpRequest {
  std::string method;  // as sent, e.g. "POST"
  std::string target;  // path and query as sent
  std::string path;    // the target's path with runs of '/' made one
  std::string query;   // after '?', undecoded
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string remoteAddr;
  bool operatorListener = false;  // arrived on the operator address
  std::string ref;                // the server's reference for it (X-Request-Id), set by the router

  // Header lookup, names compared without case; "" when absent.
  std::string Header(const std::string& name) const;
  bool HasHeader(const std::string& name) const;
  // A query parameter, percent-decoded; "" when absent.
  std::string Param(const std::string& name) const;
  bool HasParam(const std::string& name) const;
};

struct HttpResponse {
  int status = 200;
  std::string body;
  std::string contentType = "text/plain";
  std::vector<std::pair<std::string, std::string>> headers;
};

struct HttpLimits {
  int threads = 4;
  std::size_t maxHeaderBytes = 8 * 1024;
  int maxHeaders = 64;
  std::size_t maxBody = 64 * 1024;  // the largest any route takes; routes may take less
  double headerTimeout = 5, bodyTimeout = 10, writeTimeout = 10, idleTimeout = 5, handshakeTimeout = 5;
  int maxConnectionsPerAddress = 256;
  std::string unlimitedAddress;  // the reverse proxy: all its clients share its address
  int maxConnections = 20000;
  std::string tlsCert, tlsKey;  // both set: the public listener speaks TLS
};

// Why a connection was cut off; each is counted.
enum class Cut {
  kIdle,             // no request within the keep-alive time
  kHeaderTimeout,    // headers not complete in time
  kBodyTimeout,      // body not complete in time
  kWriteTimeout,     // reply not taken in time
  kHandshakeTimeout, // TLS handshake not complete in time
  kHandshakeFailed,
  kHeaderTooLarge,
  kTooManyHeaders,
  kBodyTooLarge,
  kBadRequest,
  kPerAddress,       // over the connections allowed to one address
  kTooManyConnections,
  kCount
};
const char* CutName(Cut c);

class HttpLoop {
 public:
  using Reply = std::function<void(HttpResponse)>;
  // Called on a loop thread; `reply` must be called exactly once, from any
  // thread, at any later time.
  using Handler = std::function<void(HttpRequest&, Reply)>;
  // The body limit of a path (at most limits.maxBody); checked against the
  // declared length before any body byte is read.
  using BodyLimit = std::function<std::size_t(const std::string& path)>;

  HttpLoop(HttpLimits limits, Handler handler, BodyLimit bodyLimit);
  ~HttpLoop();

  // Binds a listener; returns its port (port 0 picks one) or -1. The
  // operator listener never speaks TLS: it belongs on a private address.
  int Listen(const std::string& host, int port, bool operatorListener);
  // Serves until Stop(): idle connections are closed at once, requests in
  // progress are answered first, then it returns.
  void Run();
  void Stop();
  bool tls() const;

  // Queues `fn` on the calling thread's loop behind everything already
  // queued there: it runs at the end of this turn of the loop, after the
  // requests already read. False, with nothing queued, on a thread that is
  // not one of this loop's.
  bool AfterThisTurn(std::function<void()> fn);

  std::uint64_t CutCount(Cut c) const;
  std::int64_t OpenConnections() const;

  struct Impl;  // the loops, listeners and counters (http_loop.cpp)

 private:
  std::unique_ptr<Impl> impl_;
};

// Collapses runs of '/' ("//login/v2" from a base address ending in "/").
std::string NormalisePath(const std::string& path);

}  // namespace server
