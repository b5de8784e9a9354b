#pragma once
// Rules that turn typed address text into scheme, host and port, and back into an API base.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace korvane {

struct ParsedAddress {
  std::string scheme;  // "http" or "https"
  std::string host;    // possibly empty; a bracketed IPv6 address keeps its brackets
  std::int64_t port = 80;
  bool has_port = false;
  bool has_scheme = false;
};

// Any JSON value as text: null is "", strings as they are, numbers in decimal.
std::string value_text(const nlohmann::ordered_json& value);

// Removes Unicode white space (U+3000 included) at both ends; invalid UTF-8 bytes become U+FFFD.
std::string trim_unicode(std::string_view text);

// A whole number written with Unicode decimal digits (full-width included) and an optional
// sign, after trimming. Nothing when it is not one or does not fit in 64 bits.
std::optional<std::int64_t> parse_whole_number(std::string_view text);

// "https" for any text that trims and lower-cases to "https", otherwise "http".
std::string normalize_scheme(const nlohmann::ordered_json& value);

// "scheme://host[:port]"; absent values are null.
std::string build_api_base(const nlohmann::ordered_json& scheme, const nlohmann::ordered_json& host,
                           const nlohmann::ordered_json& port);

// `scheme` null (or blank) leaves the scheme to the text and the port.
ParsedAddress parse_server_addr(const nlohmann::ordered_json& text,
                                const nlohmann::ordered_json& scheme = nullptr);

}  // namespace korvane
