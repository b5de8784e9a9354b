#pragma once
// gzip for JSON replies. We compress ourselves: httplib would pick brotli at its
// slowest setting whenever a client offers "br" (over a second for a large session list).

#include <httplib.h>

#include <string>
#include <string_view>

namespace korvane::server {

// True when the Accept-Encoding value accepts gzip (explicitly or by "*"), q=0 respected.
bool accepts_gzip(std::string_view accept_encoding);

std::string gzip_compress(std::string_view data);

// Compresses a JSON reply of some size in place when the client accepts gzip.
void compress_reply(const httplib::Request &req, httplib::Response &res);

// The content type of every JSON reply; httplib leaves replies of this type alone.
inline constexpr const char *kJsonContentType = "application/json; charset=utf-8";

}  // namespace korvane::server
