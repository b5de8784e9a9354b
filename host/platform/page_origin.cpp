#include "page_origin.h"

namespace korvane {

std::string page_server_origin(int port) { return "http://127.0.0.1:" + std::to_string(port); }

bool is_allowed_in_view(std::string_view uri, int port) {
  if (uri == "about:blank") {
    return true;
  }
  const std::string origin = page_server_origin(port);
  if (!uri.starts_with(origin)) {
    return false;
  }
  // "http://127.0.0.1:80" must not admit "http://127.0.0.1:8080" or "...:80@evil".
  const std::string_view rest = uri.substr(origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

bool is_web_link(std::string_view uri) { return uri.starts_with("https://") || uri.starts_with("http://"); }

} // namespace korvane
