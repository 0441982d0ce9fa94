#pragma once
// The worker-thread HTTP client of the error reporter. Start() hands the
// request to a small pool of worker threads; the transfer and its callback
// run there, never on the main thread, so a callback that touches the game
// must post to the main-thread queue. Certificates and host names are always
// verified. Every post names its content type: a raw body is sent as what
// the caller says it is, never as libcurl's form default. A reply body past
// `maxReplyBytes` is cut off and the transfer reported as failed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/http.h"

struct HTTPResponse {
  long statusCode = 0;  // HTTP status, or HTTPRequest::ERR_EXCEPTION when the transfer failed
  std::string responseBytes;
  std::string error;  // transport failure, empty otherwise
};

class HTTPRequest {
 public:
  static constexpr long ERR_EXCEPTION = -1;
  using Callback = std::function<void(const HTTPResponse&)>;

  HTTPRequest(std::string url, std::string method, int timeoutMs, Callback callback);

  // Raw body and its type.
  void SetPostBytes(std::string bytes, std::string contentType = "application/octet-stream");
  // Raw text body (UTF-8).
  void SetPostData(const std::string& text) { SetPostBytes(text, "text/plain; charset=utf-8"); }
  // A form field; the fields are sent URL-encoded when no raw body is set.
  void AddPostData(const std::string& key, const std::string& value);
  void AddHeader(const std::string& key, const std::string& value) { headers[key] = value; }
  void SetProxy(const std::string& ip, int port) { proxy = {ip, port}; }
  void ContentType(const std::string& type) { contentType = type; }
  // Byte range from `from` to the end (-1: none).
  void SetRange(int64_t from) { range = from; }

  // Queues the request on a worker thread; the callback runs there.
  void Start() const;
  // Performs the request on the calling thread (what a worker runs).
  HTTPResponse Perform() const;

  // Runs `job` on a worker, in order with the requests.
  static void RunOnWorker(std::function<void()> job);
  // Requests and jobs queued or running on the workers.
  static size_t InFlight();
  // Blocks until the workers are idle or `timeoutMs` passed; true when idle.
  static bool WaitIdle(int timeoutMs);

  // The URL-encoded form text of the fields added so far.
  std::string FormText() const;

  std::string url;
  int timeout = 5000;  // milliseconds
  Callback callback;
  std::string method;
  std::string contentType;
  std::optional<std::pair<std::string, int>> proxy;
  int64_t range = -1;
  std::size_t maxReplyBytes = engine::kDefaultMaxReplyBytes;
  std::vector<std::pair<std::string, std::string>> postBuilder;
  std::optional<std::string> postBytes;
  std::map<std::string, std::string> headers;
};
