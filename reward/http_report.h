#pragma once
// Fire-and-forget posts of the own tracker's records to the report server.
// EventReport sends event records to "report/event" and login records to
// "report/login" under its base address, through the engine's non-blocking
// HTTP client (the transfer is polled on the main thread); answers are
// ignored. Posts go one at a time, in the order they were made, so the
// server stores a funnel in the order it happened; while the server is
// slow, at most kMaxQueued wait (the oldest is dropped first). Records carry
// device identifiers, so a post leaves the machine only over HTTPS, or in
// plain HTTP to this machine (a local server).
#include <deque>
#include <string>

class HttpReport {
 public:
  static constexpr size_t kMaxQueued = 256;
  virtual ~HttpReport() = default;

  std::string severUrl;  // base address, ending in "/"
  int timeOut = 5000;    // milliseconds

  // Where a report carrying device identifiers may go: any https:// address,
  // or http:// to a loopback host (127.0.0.0/8, localhost, [::1]).
  static bool IsAllowedDestination(const std::string& url);
  // Posts waiting behind the one in flight.
  size_t queued() const { return queue_.size(); }
  // Forgets what waits (the engine dropped the transfer in flight).
  void ResetQueue();

 protected:
  // The web post step: `bytes` as the raw body of a POST to `url`, typed
  // `contentType`, with a transfer time-out of timeOutMs / 1000 seconds.
  // Answers false (logged) when the post was not started.
  bool WebPost(const std::string& url, const std::string& bytes, const std::string& contentType, int timeOutMs);

 private:
  struct Queued {
    std::string url, bytes, contentType;
    int timeOutMs;
  };
  void SendNext();
  std::deque<Queued> queue_;
  bool sending_ = false;
};

class EventReport : public HttpReport {
 public:
  static EventReport* GetInstance();

  // Replaces the base address; a missing trailing "/" is added.
  void Init(const std::string& url);
  // Posts one event record (JSON text) to "report/event".
  bool SendEvent(const std::string& text);
  // Posts one login record (JSON text) to "report/login".
  bool Login(const std::string& text);

  // The base address the game starts with: $BRICKVOLLEY_REPORT_URL, else
  // "" (then the game's local server is used while one runs).
  static std::string DefaultUrl();
  // Where posts go now, ending in "/"; "" when nowhere.
  std::string BaseUrl() const;

 private:
  EventReport();
  bool Post(const std::string& path, const std::string& text);
  bool warnedUnset_ = false;
};
