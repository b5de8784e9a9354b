#pragma once
// Per-key limits kept in memory: login attempts per account, replies per agent.

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace korvane::server {

using Clock = std::chrono::steady_clock;

// Allows one event per key within each interval; a refused event does not
// move the window, so a client that waits the interval always gets through.
class IntervalLimiter {
public:
  explicit IntervalLimiter(std::chrono::milliseconds interval) : interval_(interval) {}
  bool allow(const std::string &key, Clock::time_point now = Clock::now());

private:
  void forget_old(Clock::time_point now);

  std::chrono::milliseconds interval_;
  std::mutex mutex_;
  std::unordered_map<std::string, Clock::time_point> last_;
};

// Token bucket: `burst` events at once, refilled at `per_second`; a send with
// its emoji and pictures goes out as a short burst of replies.
class TokenBucketLimiter {
public:
  TokenBucketLimiter(double per_second, double burst) : per_second_(per_second), burst_(burst) {}
  bool allow(const std::string &key, Clock::time_point now = Clock::now());

private:
  struct Bucket {
    double tokens;
    Clock::time_point updated;
  };
  double per_second_;
  double burst_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace korvane::server
