/*
 * Table tests for the address helpers parse_server_addr, build_api_base, normalize_scheme,
 * parse_whole_number and trim_unicode. Each table row pairs an input with every field the helper
 * should produce. A loop checks the fields one by one, and a trace message or streamed text names
 * the failing input.
 */
#include "address_rules.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using json = nlohmann::ordered_json;

TEST(ParseServerAddr, WorkedInputs) {
  struct Case {
    const char* text;
    // Passed as the second argument of parse_server_addr; nullptr means that no scheme was chosen.
    json scheme_argument;
    const char* scheme;
    const char* host;
    std::int64_t port;
    bool has_port;
    bool has_scheme;
  };
  // The rows pin down these rules. The default port is 80 for http and 443 for https, and a bare
  // port 443 selects https when no scheme is given. A scheme written in the text beats the
  // argument, and an unknown one still reads as http but sets has_scheme. The last colon splits
  // host from port ("a:1:2" gives host "a:1", port 2). A port that is not a whole number, or one
  // that overflows, leaves the whole text as the host.
  const Case cases[] = {
      {"10.0.0.5:8080", nullptr, "http", "10.0.0.5", 8080, true, false},
      {"10.0.0.5", nullptr, "http", "10.0.0.5", 80, false, false},
      {"10.0.0.5", "https", "https", "10.0.0.5", 443, false, false},
      {"https://10.0.0.5:8443/api/login?x=1#top", nullptr, "https", "10.0.0.5", 8443, true, true},
      {"http://10.0.0.5/path", nullptr, "http", "10.0.0.5", 80, false, true},
      {"http://10.0.0.5", "https", "http", "10.0.0.5", 80, false, true},
      {"//10.0.0.5:9000", nullptr, "http", "10.0.0.5", 9000, true, true},
      {"[::1]:8080", nullptr, "http", "[::1]", 8080, true, false},
      {"[::1]", nullptr, "http", "[::1]", 80, false, false},
      {"[::1]:abc", nullptr, "http", "[::1]:abc", 80, false, false},
      {"10.0.0.5:", nullptr, "http", "10.0.0.5", 80, false, false},
      {"https://10.0.0.5", nullptr, "https", "10.0.0.5", 443, false, true},
      {"10.0.0.5:443", nullptr, "https", "10.0.0.5", 443, true, false},
      {"10.0.0.5:443", "http", "http", "10.0.0.5", 443, true, false},
      {"10.0.0.5:abc", nullptr, "http", "10.0.0.5:abc", 80, false, false},
      {"FTP://10.0.0.5:21", nullptr, "http", "10.0.0.5", 21, true, true},
      {":8080", nullptr, "http", "", 8080, true, false},
      {"", nullptr, "http", "", 80, false, false},
      // Beyond the worked inputs: Unicode white space and digits, blank scheme argument.
      {"\u3000 10.0.0.5：80 \u3000", nullptr, "http", "10.0.0.5：80", 80, false, false},
      {"\u300010.0.0.5:\uFF18\uFF10\uFF18\uFF10\u3000", nullptr, "http", "10.0.0.5", 8080, true, false},
      {"10.0.0.5:\u0664\u0664\u0663", nullptr, "https", "10.0.0.5", 443, true, false},
      {"10.0.0.5", " \u3000", "http", "10.0.0.5", 80, false, false},
      {"10.0.0.5:443", "\tHTTPS ", "https", "10.0.0.5", 443, true, false},
      {"a:1:2", nullptr, "http", "a:1", 2, true, false},
      {"h::80", nullptr, "http", "h", 80, true, false},
      {" 10.0.0.5 /x", nullptr, "http", "10.0.0.5", 80, false, false},
      {"[::1]x", nullptr, "http", "[::1]x", 80, false, false},
      {"[]:80", nullptr, "http", "[]:80", 80, false, false},
      {"1abc://h", nullptr, "http", "1abc", 80, false, false},
      {"svn+ssh://h:22", nullptr, "http", "h", 22, true, true},
      {"h:99999999999999999999", nullptr, "http", "h:99999999999999999999", 80, false, false},
  };
  for (const Case& c : cases) {
    // Names the failing row, since one loop runs every case.
    SCOPED_TRACE(testing::Message() << "text: \"" << c.text << "\" scheme: " << c.scheme_argument.dump());
    const ParsedAddress parsed = parse_server_addr(c.text, c.scheme_argument);
    EXPECT_EQ(parsed.scheme, c.scheme);
    EXPECT_EQ(parsed.host, c.host);
    EXPECT_EQ(parsed.port, c.port);
    EXPECT_EQ(parsed.has_port, c.has_port);
    EXPECT_EQ(parsed.has_scheme, c.has_scheme);
  }
}

// A null value gives an empty host. The number 12345 is read as the host text "12345" with the
// default port 80.
TEST(ParseServerAddr, NonTextValuesReadAsText) {
  EXPECT_EQ(parse_server_addr(nullptr).host, "");
  const ParsedAddress number = parse_server_addr(json(12345));
  EXPECT_EQ(number.host, "12345");
  EXPECT_EQ(number.port, 80);
}

TEST(BuildApiBase, Table) {
  struct Case {
    json scheme, host, port;
    const char* base;
  };
  const Case cases[] = {
      {"https", "10.0.0.5", "443", "https://10.0.0.5"},
      {"https", "10.0.0.5", 443, "https://10.0.0.5"},
      {"http", "10.0.0.5", "80", "http://10.0.0.5:80"},
      {"http", "10.0.0.5", 80, "http://10.0.0.5:80"},
      {"http", "", 8080, "http://"},
      {"http", "10.0.0.5", 0, "http://10.0.0.5"},
      {"http", "10.0.0.5", "0", "http://10.0.0.5:0"},
      {"http", "10.0.0.5", "", "http://10.0.0.5"},
      {"http", "10.0.0.5", nullptr, "http://10.0.0.5"},
      {nullptr, nullptr, nullptr, "http://"},
      {"HTTPS ", " 10.0.0.5\u3000", " 8443 ", "https://10.0.0.5:8443"},
      {"ftp", "[::1]", 8080, "http://[::1]:8080"},
      {"https", "10.0.0.5", 80, "https://10.0.0.5:80"},
      {"http", 42, "443", "http://42:443"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(build_api_base(c.scheme, c.host, c.port), c.base)
        << "scheme " << c.scheme.dump() << " host " << c.host.dump() << " port " << c.port.dump();
  }
}

TEST(NormalizeScheme, Table) {
  // Only "http" and "https" are accepted, after trimming Unicode white space and ignoring case.
  // Anything else becomes http, including numbers, arrays and "https:".
  const std::pair<json, const char*> cases[] = {
      {"https", "https"}, {"HTTPS ", "https"}, {"\u3000Https\u3000", "https"}, {"http", "http"},
      {"ftp", "http"},    {"", "http"},        {nullptr, "http"},             {json(443), "http"},
      {"https:", "http"}, {json::array({"https"}), "http"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(normalize_scheme(value), expected) << value.dump();
}

TEST(ParseWholeNumber, Table) {
  // Accepts one optional sign, surrounding Unicode white space and Unicode decimal digits. It
  // answers nullopt for empty text, a lone sign, a decimal point, inner spaces, hex, and values
  // past the 64-bit range.
  const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
      {"8080", 8080},
      {" +8080\u3000", 8080},
      {"-1", -1},
      {"\uFF18\uFF10\uFF18\uFF10", 8080},
      {"0", 0},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"80.0", std::nullopt},
      {"8 0", std::nullopt},
      {"abc", std::nullopt},
      {"0x50", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parse_whole_number(text), expected) << "text: " << text;
}

TEST(TrimUnicode, RemovesEveryKindOfWhiteSpace) {
  // Trims ideographic, no-break, em, paragraph-separator and next-line spaces from both ends, and
  // keeps the space inside.
  EXPECT_EQ(trim_unicode("\u3000\u00A0\t\n\u2003 a b \u2029\u0085\r"), "a b");
  EXPECT_EQ(trim_unicode("\u200Bx"), "\u200Bx");  // zero-width space is not white space
  EXPECT_EQ(trim_unicode(""), "");
}

}  // namespace
}  // namespace korvane
