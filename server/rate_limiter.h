// Token bucket per key (the device id, or the peer address when a request
// carries none). Memory stays bounded: idle buckets are dropped once the
// table grows large.
#pragma once

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class RateLimiter {
 public:
  RateLimiter(double perSecond, double burst) : rate_(perSecond), burst_(std::max(1.0, burst)) {}

  // True when the request may go ahead; `nowMs` is a monotonic clock.
  bool Allow(const std::string& key, std::int64_t nowMs) {
    if (rate_ <= 0) return true;  // 0 switches limiting off
    std::lock_guard<std::mutex> lock(mutex_);
    if (buckets_.size() > kMaxKeys) Prune(nowMs);
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, nowMs});
    Bucket& b = it->second;
    if (!fresh) {
      b.tokens = std::min(burst_, b.tokens + static_cast<double>(nowMs - b.lastMs) * rate_ / 1000.0);
      b.lastMs = nowMs;
    }
    if (b.tokens < 1.0) return false;
    b.tokens -= 1.0;
    return true;
  }

 private:
  static constexpr std::size_t kMaxKeys = 100'000;
  struct Bucket {
    double tokens;
    std::int64_t lastMs;
  };
  void Prune(std::int64_t nowMs) {
    // A bucket idle long enough to be full again carries no information.
    // (In double first: a tiny rate from the settings would overflow.)
    double fullAfter = burst_ / rate_ * 1000.0;
    auto fullAfterMs = fullAfter < 1e15 ? static_cast<std::int64_t>(fullAfter) + 1 : std::int64_t{1'000'000'000'000'000};
    for (auto it = buckets_.begin(); it != buckets_.end();) {
      if (nowMs - it->second.lastMs > fullAfterMs) it = buckets_.erase(it);
      else ++it;
    }
    if (buckets_.size() > kMaxKeys) buckets_.clear();
  }

  double rate_, burst_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace server
