// The HTTP side: routes, input limits, identity headers, rate limits, logs
// and metrics, over cpp-httplib (plain or TLS).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "server/economy.h"
#include "server/rate_limiter.h"
#include "server/settings.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace server {

class Metrics {
 public:
  void Observe(const std::string& route, int status, double seconds);
  void CountRateLimited() { ++rateLimited_; }
  void CountDbError() { ++dbErrors_; }
  std::string Render(std::int64_t inFlight, bool dbHealthy) const;

 private:
  static constexpr double kBuckets[] = {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1.0, 2.5};
  struct Histogram {
    std::uint64_t counts[sizeof(kBuckets) / sizeof(double)] = {};
    std::uint64_t total = 0;
    double sum = 0;
  };
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, int>, std::uint64_t> requests_;
  std::map<std::string, Histogram> latency_;
  std::atomic<std::uint64_t> rateLimited_{0}, dbErrors_{0};
};

class RewardServer {
 public:
  RewardServer(const Settings& settings, Database& db, Economy& economy);
  ~RewardServer();

  // Binds the listening socket; returns the port (useful with port 0), or -1.
  int Bind();
  // Serves until Stop(); in-flight requests finish before it returns.
  bool Run();
  void Stop();
  bool tls() const { return tls_; }

 private:
  void Routes();
  void HandleReward(const std::string& path, const httplib::Request& req, httplib::Response& res);
  void HandleReport(const std::string& kind, const httplib::Request& req, httplib::Response& res);
  void HandleConfig(const httplib::Request& req, httplib::Response& res);
  static std::string RouteOf(const std::string& path);

  Settings settings_;
  Database& db_;
  Economy& economy_;
  RateLimiter limiter_;         // per device
  RateLimiter addressLimiter_;  // per address: device ids are the client's to choose
  Metrics metrics_;
  std::unique_ptr<httplib::Server> http_;
  std::atomic<std::int64_t> inFlight_{0};
  int listenSocket_ = -1;
  bool tls_ = false;
};

}  // namespace server
