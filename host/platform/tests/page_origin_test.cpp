#include "page_origin.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(PageOrigin, ViewLoadsOnlyThePageServerAndBlank) {
  constexpr int port = 8080;
  const struct {
    const char* uri;
    bool allowed;
  } cases[] = {
      {"http://127.0.0.1:8080", true},
      {"http://127.0.0.1:8080/", true},
      {"http://127.0.0.1:8080/?x=1", true},
      {"http://127.0.0.1:8080#top", true},
      {"about:blank", true},
      {"http://127.0.0.1:80", false},
      {"http://127.0.0.1:80800/", false},
      {"http://127.0.0.1:8080@evil.example/", false},
      {"http://127.0.0.1:8080.evil.example/", false},
      {"http://localhost:8080/", false},
      {"https://127.0.0.1:8080/", false},
      {"http://10.0.0.5:8080/", false},
      {"file:///etc/passwd", false},
      {"data:text/html,<p>", false},
      {"about:srcdoc", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_allowed_in_view(c.uri, port), c.allowed) << "uri: " << c.uri;
  }
}

TEST(PageOrigin, OnlyWebLinksGoToTheSystemBrowser) {
  const struct {
    const char* uri;
    bool web;
  } cases[] = {
      {"https://example.com/credit", true},
      {"http://example.com/", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"mailto:someone@example.com", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_web_link(c.uri), c.web) << "uri: " << c.uri;
  }
}

} // namespace
} // namespace korvane
