#include "address_rules.h"

#include <limits>

#include "unicode_text.h"

namespace korvane {
namespace {

using json = nlohmann::ordered_json;

bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_scheme_char(char32_t c) {
  return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '.' || c == '-';
}

std::u32string trim32(std::u32string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && is_unicode_space(text[begin])) ++begin;
  while (end > begin && is_unicode_space(text[end - 1])) --end;
  return std::u32string(text.substr(begin, end - begin));
}

// Value of a non-empty run made only of decimal digits; nothing otherwise or on overflow.
std::optional<std::int64_t> digits_value(std::u32string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char32_t c : digits) {
    const int digit = decimal_digit_value(c);
    if (digit < 0) return std::nullopt;
    // The check runs before multiplying, so the value never overflows. For "9223372036854775808",
    // the last step has value 922337203685477580 and digit 8, the limit (max-8)/10 is
    // 922337203685477579, and the result is nothing. With a last digit of 7 the same step passes.
    if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Matches "name://rest" with a scheme name of a letter then letters, digits, "+", "." or "-".
// Answers the position of "://", or npos.
std::size_t scheme_separator(std::u32string_view raw) {
  if (raw.empty() || !is_ascii_letter(raw[0])) return std::u32string_view::npos;
  std::size_t i = 1;
  while (i < raw.size() && is_scheme_char(raw[i])) ++i;
  // substr at the end of the text is empty, so "http" alone fails. "localhost:8080" scans to 9,
  // finds ":80" rather than "://", and is not taken as a scheme.
  return raw.substr(i, 3) == U"://" ? i : std::u32string_view::npos;
}

// Used on a split host, so "example.com:" (colon with no digits) becomes "example.com".
std::u32string strip_trailing_colons(std::u32string text) {
  while (!text.empty() && text.back() == U':') text.pop_back();
  return text;
}

struct HostAndPort {
  std::u32string host;
  std::optional<std::int64_t> port;
};

// "[addr]" optionally followed by ":digits", up to the end; nothing when it does not match.
std::optional<HostAndPort> split_bracketed(std::u32string_view raw) {
  const std::size_t close = raw.find(U']');
  // The caller has already checked for a leading "[". Requiring close >= 2 rejects "[]", and any
  // text that fails here is kept whole as the host.
  if (close == std::u32string_view::npos || close < 2) return std::nullopt;
  HostAndPort result{std::u32string(raw.substr(0, close + 1)), std::nullopt};
  const std::u32string_view rest = raw.substr(close + 1);
  if (rest.empty()) return result;
  // "[::1]x" does not match, because the only thing allowed after "]" is ":" and digits.
  if (rest[0] != U':') return std::nullopt;
  result.port = digits_value(rest.substr(1));
  if (!result.port) return std::nullopt;
  return result;
}

// The shortest leading text such that the rest is nothing or ":digits" up to the end.
HostAndPort split_plain(std::u32string_view raw) {
  std::size_t digits_begin = raw.size();
  while (digits_begin > 0 && decimal_digit_value(raw[digits_begin - 1]) >= 0) --digits_begin;
  // For "example.com:8080", the scan stops at index 12, index 11 holds ":", and the result is host
  // "example.com" with port 8080. For a bare "8080", digits_begin reaches 0, so the whole text is
  // the host and there is no port. Digits too large for 64 bits also leave the whole text as the
  // host.
  if (digits_begin < raw.size() && digits_begin > 0 && raw[digits_begin - 1] == U':') {
    if (auto port = digits_value(raw.substr(digits_begin))) {
      return {std::u32string(raw.substr(0, digits_begin - 1)), port};
    }
  }
  return {std::u32string(raw), std::nullopt};
}

}  // namespace

std::string value_text(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
    case json::value_t::discarded:
      return "";
    case json::value_t::string:
      return value.get_ref<const std::string&>();
    case json::value_t::boolean:
      return value.get<bool>() ? "true" : "false";
    default:
      // Numbers and structured values become compact JSON text, for example 8080 becomes "8080".
      // The replace handler keeps invalid UTF-8 from throwing.
      return value.dump(-1, ' ', false, json::error_handler_t::replace);
  }
}

std::string trim_unicode(std::string_view text) { return encode_utf8(trim32(decode_utf8(text))); }

std::optional<std::int64_t> parse_whole_number(std::string_view text) {
  const std::u32string trimmed = trim32(decode_utf8(text));
  std::u32string_view digits = trimmed;
  bool negative = false;
  // "-12" gives -12. A lone "-" leaves no digits and gives nothing. Space after the sign also
  // gives nothing, because digits_value refuses it.
  if (!digits.empty() && (digits[0] == U'+' || digits[0] == U'-')) {
    negative = digits[0] == U'-';
    digits.remove_prefix(1);
  }
  const auto value = digits_value(digits);
  if (!value) return std::nullopt;
  return negative ? -*value : *value;
}

std::string normalize_scheme(const json& value) {
  std::string text = trim_unicode(value_text(value));
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // Any other text, including empty text or "ftp", becomes "http".
  return text == "https" ? "https" : "http";
}

std::string build_api_base(const json& scheme, const json& host, const json& port) {
  const std::string scheme_text = normalize_scheme(scheme);
  const std::string host_text = trim_unicode(value_text(host));
  // Only a JSON number equal to 0 means no port. The string "0" stays and gives "host:0", and null
  // gives "" through value_text.
  const bool port_is_zero = port.is_number() && port == 0;
  const std::string port_text = port_is_zero ? "" : trim_unicode(value_text(port));

  if (host_text.empty()) return scheme_text + "://";
  if (scheme_text == "https" && port_text == "443") return "https://" + host_text;
  if (port_text.empty()) return scheme_text + "://" + host_text;
  return scheme_text + "://" + host_text + ":" + port_text;
}

ParsedAddress parse_server_addr(const json& text, const json& scheme) {
  std::u32string raw = trim32(decode_utf8(value_text(text)));
  // A blank scheme leaves sch empty, so the port can choose the scheme further down.
  std::string sch = trim_unicode(value_text(scheme)).empty() ? "" : normalize_scheme(scheme);
  ParsedAddress result;

  if (const std::size_t separator = scheme_separator(raw); separator != std::u32string::npos) {
    sch = normalize_scheme(encode_utf8(raw.substr(0, separator)));
    raw = raw.substr(separator + 3);
    result.has_scheme = true;
  } else if (raw.starts_with(U"//")) {
    // "//host" counts as carrying a scheme mark without choosing a scheme.
    raw = raw.substr(2);
    result.has_scheme = true;
  }

  // Path, query and fragment are dropped.
  raw = trim32(std::u32string_view(raw).substr(0, raw.find_first_of(U"/?#")));

  // A bracketed address that does not match gives nothing here, and the trimmed raw text is then
  // used as the host unchanged.
  std::optional<HostAndPort> split =
      raw.starts_with(U"[") ? split_bracketed(raw) : std::optional<HostAndPort>(split_plain(raw));
  std::optional<std::int64_t> port;
  if (split) {
    result.host = encode_utf8(strip_trailing_colons(trim32(split->host)));
    port = split->port;
  } else {
    result.host = encode_utf8(raw);
  }

  // With no scheme from anywhere, "h:443" gives https and "h:8443" gives http.
  if (sch.empty()) sch = port == 443 ? "https" : "http";
  result.scheme = sch;
  result.has_port = port.has_value();
  result.port = port.value_or(sch == "https" ? 443 : 80);
  return result;
}

}  // namespace korvane
