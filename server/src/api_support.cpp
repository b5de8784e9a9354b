/*
 * Builds the JSON envelopes that replies use and checks request input, throwing RequestError with
 * the status that the route wrapper sends back. The checks are layered: json_body checks size,
 * then shape; required_text checks presence and blankness; checked_player_id adds UTF-8 validity,
 * a code-point limit and a ban on surrounding blanks.
 */
#include "api_support.h"

#include "compression.h"

#include <charconv>

namespace korvane::server {

namespace {
constexpr std::int64_t kPlayerIdMaxChars = 64;
}

void reply_ok(httplib::Response &res, json fields) {
  json body{{"code", 200}, {"msg", "ok"}};
  // Fields are written after code and msg, so a field named code or msg replaces them.
  // ordered_json keeps code and msg first in the output.
  for (auto &[key, value] : fields.items()) body[key] = std::move(value);
  res.status = 200;
  res.set_content(body.dump(), kJsonContentType);
}

void reply_error(httplib::Response &res, int status, const std::string &msg) {
  res.status = status;
  res.set_content(json{{"code", status}, {"msg", msg}}.dump(), kJsonContentType);
}

json json_body(const httplib::Request &req, std::int64_t max_bytes) {
  // Size is checked first, so an oversized body is never parsed. Parsing with exceptions off marks
  // bad input as discarded instead of throwing.
  if (static_cast<std::int64_t>(req.body.size()) > max_bytes) throw RequestError(413, "请求内容太大");
  json body = json::parse(req.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) throw RequestError(400, "请求内容不是有效的 JSON 对象");
  return body;
}

std::string required_text(const json &body, const char *key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_string()) throw RequestError(400, std::string("缺少文本字段 ") + key);
  std::string value = it->get<std::string>();
  if (trimmed(value).empty()) throw RequestError(400, std::string("字段 ") + key + " 不能为空");
  return value;
}

std::string checked_player_id(const std::string &text) {
  // Validity is tested before utf8_length, whose count only means something on valid UTF-8. For
  // example, " p1" fails the trim comparison, and a 65-character id fails the length limit.
  if (text.empty() || !is_valid_utf8(text) || utf8_length(text) > kPlayerIdMaxChars ||
      trimmed(text) != text)
    throw RequestError(400, "player_id 无效");
  return text;
}

std::string required_player_id(const json &body) { return checked_player_id(required_text(body, "player_id")); }

std::optional<std::int64_t> query_integer(const httplib::Request &req, const char *key) {
  if (!req.has_param(key)) return std::nullopt;
  std::string text = req.get_param_value(key);
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars accepts neither '+' nor leading blanks. "12abc" stops early and fails the end
  // check, and a value beyond int64 fails with result_out_of_range.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size())
    throw RequestError(400, std::string("参数 ") + key + " 必须是整数");
  return value;
}

std::int64_t utf8_length(const std::string &text) {
  std::int64_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

bool is_valid_utf8(const std::string &text) {
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char c = byte(i);
    size_t extra = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    // C0, C1 and F5 to FF fall to the final else and are refused as lead bytes.
    if (c < 0x80) extra = 0;
    else if (c >= 0xC2 && c <= 0xDF) extra = 1;
    else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      if (c == 0xE0) low = 0xA0;  // overlong
      if (c == 0xED) high = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // A sequence cut short at the end of the text is refused without reading past it.
    if (extra > n - i - 1) return false;
    for (size_t k = 1; k <= extra; ++k) {
      unsigned char b = byte(i + k);
      unsigned char lo = k == 1 ? low : 0x80, hi = k == 1 ? high : 0xBF;
      if (b < lo || b > hi) return false;
    }
    i += extra + 1;
  }
  return true;
}

std::string trimmed(const std::string &text) {
  const char *blanks = " \t\r\n\f\v";
  size_t start = text.find_first_not_of(blanks);
  if (start == std::string::npos) return {};
  size_t end = text.find_last_not_of(blanks);
  return text.substr(start, end - start + 1);
}

}  // namespace korvane::server
