/*
 * Checks both limiters against time points built up from a zero clock value, so no real time
 * passes and each boundary is hit exactly.
 */
#include "rate_limits.h"

#include <gtest/gtest.h>

using namespace korvane::server;
using std::chrono::milliseconds;

TEST(IntervalLimiter, OneEventPerIntervalPerKeyAndRefusalsDoNotExtendIt) {
  IntervalLimiter limiter(milliseconds(1000));
  Clock::time_point t0{};
  EXPECT_TRUE(limiter.allow("demo", t0));
  EXPECT_FALSE(limiter.allow("demo", t0 + milliseconds(999)));
  EXPECT_TRUE(limiter.allow("agent", t0 + milliseconds(10))) << "keys are independent";
  // The refusal at 999 ms must not push the window on.
  EXPECT_TRUE(limiter.allow("demo", t0 + milliseconds(1000)));
}

TEST(TokenBucketLimiter, AllowsABurstThenRefillsAtTheRate) {
  // Going by the checks below, the bucket refills two events per second and holds at most three:
  // after the burst at t0, 400 ms adds 0.8 of a token and is refused, while 500 ms adds a whole
  // one.
  TokenBucketLimiter limiter(2.0, 3.0);
  Clock::time_point t0{};
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.allow("1", t0)) << "burst event " << i;
  EXPECT_FALSE(limiter.allow("1", t0));
  EXPECT_TRUE(limiter.allow("2", t0)) << "another agent has its own bucket";
  EXPECT_FALSE(limiter.allow("1", t0 + milliseconds(400)));
  EXPECT_TRUE(limiter.allow("1", t0 + milliseconds(500)));
  // A long pause refills no more than the burst.
  Clock::time_point later = t0 + std::chrono::seconds(60);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.allow("1", later)) << "event " << i;
  EXPECT_FALSE(limiter.allow("1", later));
}
