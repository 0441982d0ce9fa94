// The HTTP side: routes, identity headers, rate limits, logs and metrics,
// on the event loop of http_loop.h (plain or TLS).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/economy.h"
#include "server/http_loop.h"
#include "server/rate_limiter.h"
#include "server/settings.h"

namespace server {

class Metrics {
 public:
  Metrics();
  void Observe(const std::string& route, int status, double seconds);
  void CountRateLimited() { ++rateLimited_; }
  void CountDbError() { ++dbErrors_; }
  std::string Render() const;

 private:
  static constexpr double kBuckets[] = {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1.0, 2.5};
  struct Histogram {
    std::uint64_t counts[sizeof(kBuckets) / sizeof(double)] = {};
    std::uint64_t total = 0;
    double sum = 0;
  };
  // Each thread counts into a shard of its own, so the event loops never
  // wait on one another here; Render adds the shards up.
  struct Shard {
    std::mutex mutex;
    std::map<std::pair<std::string, int>, std::uint64_t> requests;
    std::map<std::string, Histogram> latency;
  };
  Shard& Local();

  const std::uint64_t id_;  // tells this instance's shards from another's
  mutable std::mutex shardsMutex_;
  std::map<std::thread::id, std::unique_ptr<Shard>> shards_;
  std::atomic<std::uint64_t> rateLimited_{0}, dbErrors_{0};
};

class RewardServer {
 public:
  RewardServer(const Settings& settings, Database& db, Economy& economy);
  ~RewardServer();

  // Binds the public listener (and the operator listener when
  // `operator_port` is set); returns the public port (useful with port 0),
  // or -1.
  int Bind();
  int operatorPort() const { return operatorPort_; }
  // Serves until Stop(); in-flight requests are answered before it returns.
  bool Run();
  void Stop();
  bool tls() const { return loop_->tls(); }

  // A route answered on the event loop thread: it must not wait on the disk
  // (use Database::Submit and `reply` later for writes). Operator routes
  // answer only on the operator listener or with the operator token.
  using Reply = std::function<void(HttpResponse)>;
  using Route = std::function<void(const HttpRequest&, Reply)>;
  void AddRoute(const std::string& method, const std::string& path, Route route, bool operatorOnly = false);

 private:
  struct Entry {
    Route route;
    bool operatorOnly = false;
  };
  void Handle(HttpRequest& req, HttpLoop::Reply reply);
  void HandleReward(const std::string& path, const HttpRequest& req, std::int64_t& logUser, Reply reply);
  void HandleReport(const std::string& kind, const HttpRequest& req, Reply reply);
  void HandleConfig(const HttpRequest& req, Reply reply);
  void HandleHealth(Reply reply);
  bool OperatorAllowed(const HttpRequest& req) const;
  std::string RenderMetrics();
  std::string RouteOf(const std::string& path) const;
  std::size_t BodyLimit(const std::string& path) const;
  std::optional<std::string> ConfigDocument(const std::string& file);

  Settings settings_;
  Database& db_;
  Economy& economy_;
  RateLimiter limiter_;         // per device
  RateLimiter addressLimiter_;  // per address: device ids are the client's to choose
  RateLimiter reportLimiter_;   // report posts per address: they carry no device id
  Metrics metrics_;
  std::map<std::string, std::map<std::string, Entry>> routes_;  // path -> method -> entry
  std::unique_ptr<HttpLoop> loop_;
  std::atomic<std::int64_t> inFlight_{0};
  int operatorPort_ = -1;

  struct CachedFile {
    std::string text;
    std::uint64_t inode = 0;
    std::int64_t size = 0, mtimeNs = 0;
  };
  std::mutex configMutex_;
  std::map<std::string, CachedFile> configCache_;
};

}  // namespace server
