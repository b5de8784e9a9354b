#pragma once
// Cross-origin rules: only the workbench's loopback page server may call us from a page.

#include <httplib.h>

#include <string_view>

namespace korvane::server {

// "http://127.0.0.1:<port>" or "http://localhost:<port>", port 1 to 65535.
bool is_allowed_origin(std::string_view origin);

// Adds Access-Control-Allow-Origin for an allowed origin; nothing otherwise.
void add_cors_headers(const httplib::Request &req, httplib::Response &res);

// Answers a preflight: 204 with the allowed methods and headers, or 403 without any CORS header.
void answer_preflight(const httplib::Request &req, httplib::Response &res);

}  // namespace korvane::server
