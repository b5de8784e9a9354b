/*
 * Decides whether a JSON reply may be gzipped, and compresses it in one zlib pass. compress_reply
 * only handles replies with the JSON content type. It checks the body size and any existing
 * encoding, asks accepts_gzip to parse Accept-Encoding, then swaps in the compressed body and its
 * length.
 */
#include "compression.h"

#include <zlib.h>

#include <stdexcept>

namespace korvane::server {

namespace {

// Below this, the gzip header and trailer eat most of the gain.
constexpr size_t kMinCompressBytes = 1024;

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Only a is lowered, so b must be given in lowercase, as the one call here does.
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

// q=0 (in any spelling such as "0.000") refuses the coding.
bool refused_by_quality(std::string_view params) {
  size_t q = params.find("q=");
  if (q == std::string_view::npos) return false;
  std::string_view value = trim(params.substr(q + 2));
  // Zeros and dots are skipped, and the first other character decides. "q=0.5" reaches 5 and keeps
  // the coding. "q=0.000" and an empty value run out and refuse it. A non-digit also refuses it.
  for (char c : value) {
    if (c == '0' || c == '.') continue;
    return c < '1' || c > '9' ? true : false;
  }
  return true;
}

}  // namespace

bool accepts_gzip(std::string_view accept_encoding) {
  bool accepted = false;
  while (!accept_encoding.empty()) {
    size_t comma = accept_encoding.find(',');
    std::string_view item = accept_encoding.substr(0, comma);
    accept_encoding = comma == std::string_view::npos ? std::string_view() : accept_encoding.substr(comma + 1);
    size_t semi = item.find(';');
    std::string_view coding = trim(item.substr(0, semi));
    std::string_view params = semi == std::string_view::npos ? std::string_view() : item.substr(semi + 1);
    // An explicit gzip entry settles the answer at once. "*" only sets a fallback that a later
    // entry can still decide: "br, *;q=0, gzip" accepts, "*;q=0.5" accepts, and an empty header
    // refuses.
    if (iequals(coding, "gzip")) return !refused_by_quality(params);
    if (coding == "*") accepted = !refused_by_quality(params);
  }
  return accepted;
}

std::string gzip_compress(std::string_view data) {
  z_stream zs{};
  // 15 + 16: a gzip wrapper rather than a bare zlib stream.
  if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2 failed");
  // deflateBound sizes the buffer for the whole compressed stream, which lets a single deflate
  // call with Z_FINISH be expected to reach Z_STREAM_END.
  std::string out(deflateBound(&zs, static_cast<uLong>(data.size())), '\0');
  zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef *>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&zs, Z_FINISH);
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
  out.resize(zs.total_out);
  return out;
}

void compress_reply(const httplib::Request &req, httplib::Response &res) {
  if (res.get_header_value("Content-Type") != kJsonContentType) return;
  // Vary is set before the size check, because even a JSON reply left plain could have been
  // compressed for another Accept-Encoding.
  res.set_header("Vary", "Accept-Encoding");
  if (res.body.size() < kMinCompressBytes || res.has_header("Content-Encoding")) return;
  if (!accepts_gzip(req.get_header_value("Accept-Encoding"))) return;
  res.body = gzip_compress(res.body);
  res.set_header("Content-Encoding", "gzip");
  // httplib has already set the length of the plain body by the time this runs.
  res.headers.erase("Content-Length");
  res.set_header("Content-Length", std::to_string(res.body.size()));
}

}  // namespace korvane::server
