/*
 * Implements the two in-memory limiters, each guarding its own map with its own mutex.
 * IntervalLimiter keeps the last accepted time for each key and prunes old keys only when the map
 * reaches its cap. TokenBucketLimiter refills a bucket only when that key is seen again.
 */
#include "rate_limits.h"

#include <algorithm>

namespace korvane::server {

namespace {
// Bounds memory when many different account names are tried.
constexpr size_t kMaxTrackedKeys = 10000;
}  // namespace

bool IntervalLimiter::allow(const std::string &key, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  auto it = last_.find(key);
  if (it != last_.end() && now - it->second < interval_) return false;
  // Pruning drops only keys whose interval has already passed.
  if (last_.size() >= kMaxTrackedKeys) forget_old(now);
  last_[key] = now;
  return true;
}

void IntervalLimiter::forget_old(Clock::time_point now) {
  std::erase_if(last_, [&](const auto &entry) { return now - entry.second >= interval_; });
}

bool TokenBucketLimiter::allow(const std::string &key, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  // A new key starts full, with burst tokens, and is charged one token below.
  auto [it, inserted] = buckets_.try_emplace(key, Bucket{burst_, now});
  Bucket &b = it->second;
  if (!inserted) {
    double elapsed = std::chrono::duration<double>(now - b.updated).count();
    // For example, per_second 0.5 after 3 s idle adds 1.5 tokens, capped at burst.
    b.tokens = std::min(burst_, b.tokens + elapsed * per_second_);
    b.updated = now;
  }
  if (b.tokens < 1.0) return false;
  b.tokens -= 1.0;
  return true;
}

}  // namespace korvane::server
