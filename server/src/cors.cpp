/*
 * Checks the Origin header against loopback page-server origins. It echoes an allowed origin on
 * normal replies and answers preflights.
 */
#include "cors.h"

#include "api_support.h"

#include <charconv>

namespace korvane::server {

bool is_allowed_origin(std::string_view origin) {
  for (std::string_view prefix : {"http://127.0.0.1:", "http://localhost:"}) {
    if (!origin.starts_with(prefix)) continue;
    std::string_view port = origin.substr(prefix.size());
    // Leading zeros and more than five digits are refused before parsing. A port of "8080" passes,
    // while "080", "123456", "70000" and "8080/" do not.
    if (port.empty() || port.size() > 5 || port.front() == '0') return false;
    unsigned value = 0;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    return ec == std::errc() && end == port.data() + port.size() && value >= 1 && value <= 65535;
  }
  return false;
}

void add_cors_headers(const httplib::Request &req, httplib::Response &res) {
  // Vary: Origin goes on every reply, allowed or not, because whether the CORS header appears
  // depends on Origin.
  res.set_header("Vary", "Origin");
  std::string origin = req.get_header_value("Origin");
  if (is_allowed_origin(origin)) res.set_header("Access-Control-Allow-Origin", origin);
}

void answer_preflight(const httplib::Request &req, httplib::Response &res) {
  if (!is_allowed_origin(req.get_header_value("Origin"))) {
    reply_error(res, 403, "不允许的来源");
    return;
  }
  res.status = 204;
  res.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
  res.set_header("Access-Control-Allow-Headers", "Content-Type, X-Auth-Token");
  res.set_header("Access-Control-Max-Age", "600");
}

}  // namespace korvane::server
