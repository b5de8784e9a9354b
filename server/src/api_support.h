#pragma once
// Response envelopes and the checks every handler applies to what it is sent.

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace korvane::server {

using json = nlohmann::ordered_json;

// Thrown by the checks below and by handlers; the route wrapper turns it into
// an envelope with this status, so a refused request stores nothing.
struct RequestError : std::runtime_error {
  RequestError(int status, const std::string &msg) : std::runtime_error(msg), status(status) {}
  int status;
};

// {code: 200, msg: "ok", ...fields}
void reply_ok(httplib::Response &res, json fields = json::object());
// {code: status, msg} with the same HTTP status.
void reply_error(httplib::Response &res, int status, const std::string &msg);

// The body as a JSON object: 413 above `max_bytes`, 400 when it is not one.
json json_body(const httplib::Request &req, std::int64_t max_bytes);

// A text member that is present and not blank; 400 otherwise. Not trimmed.
std::string required_text(const json &body, const char *key);
// A player id: text of 1 to 64 characters.
std::string required_player_id(const json &body);
std::string checked_player_id(const std::string &text);

// Optional whole-number query parameter; 400 when present but not a whole number.
std::optional<std::int64_t> query_integer(const httplib::Request &req, const char *key);

// Characters (code points) of a UTF-8 text, for the length limits.
std::int64_t utf8_length(const std::string &text);
bool is_valid_utf8(const std::string &text);
std::string trimmed(const std::string &text);

}  // namespace korvane::server
