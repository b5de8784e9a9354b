#include "cors.h"

#include <gtest/gtest.h>

using korvane::server::is_allowed_origin;

TEST(AllowedOrigin, OnlyLoopbackPageServerOrigins) {
  struct {
    const char *origin;
    bool allowed;
  } cases[] = {
      {"http://127.0.0.1:1", true},
      {"http://127.0.0.1:54321", true},
      {"http://localhost:65535", true},
      {"http://127.0.0.1", false},
      {"http://127.0.0.1:", false},
      {"http://127.0.0.1:0", false},
      {"http://127.0.0.1:065", false},
      {"http://127.0.0.1:65536", false},
      {"http://127.0.0.1:80abc", false},
      {"http://127.0.0.1:80/", false},
      {"https://127.0.0.1:8080", false},
      {"http://127.0.0.1.evil.com:80", false},
      {"http://localhost.evil.com:80", false},
      {"http://evil.com", false},
      {"null", false},
      {"", false},
  };
  for (const auto &c : cases) EXPECT_EQ(is_allowed_origin(c.origin), c.allowed) << "origin: " << c.origin;
}
