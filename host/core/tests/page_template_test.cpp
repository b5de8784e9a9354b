/*
 * Tests html_escape on a table of strings, render_template against a small template that names
 * each marker, and render_page for any marker left over. Each render case runs raw JSON through
 * Settings::parse and make_snapshot. The expected strings therefore show how missing, null,
 * numeric or odd values and schemes turn into text, both inside API_BASE and on their own.
 */
#include "page_template.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

const char* const TEMPLATE =
    "API={{ API_BASE }}/api|host={{ API_BASE }}|HOST=<{{ HOST }}>|PORT=<{{ PORT }}>|"
    "http<{{ SCHEME_HTTP_SELECTED }}>|https<{{ SCHEME_HTTPS_SELECTED }}>";

TEST(HtmlEscape, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"a&b", "a&amp;b"},
      {"<script>", "&lt;script&gt;"},
      {"\"q\"", "&#34;q&#34;"},
      {"it's", "it&#39;s"},
      {"&amp;", "&amp;amp;"},
      {"10.0.0.5 [::1] 客服", "10.0.0.5 [::1] 客服"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(html_escape(text), expected) << text;
}

TEST(RenderTemplate, FillsTheFourValues) {
  struct Case {
    const char* name;
    const char* config;
    const char* expected;
  };
  const Case cases[] = {
      {"no settings file (defaults)", R"({"host": "", "port": "", "quick_list": [], "scheme": "http"})",
       "API=http:///api|host=http://|HOST=<>|PORT=<>|http< selected>|https<>"},
      {"integer port, https", R"({"host": "10.0.0.5", "port": 8080, "scheme": "https"})",
       "API=https://10.0.0.5:8080/api|host=https://10.0.0.5:8080|HOST=<10.0.0.5>|PORT=<8080>|http<>|https< selected>"},
      {"ampersand host", R"({"host": "a&b", "port": "80", "scheme": "http"})",
       "API=http://a&amp;b:80/api|host=http://a&amp;b:80|HOST=<a&amp;b>|PORT=<80>|http< selected>|https<>"},
      {"quotes cannot close the attribute or script string", R"({"host": "\"><x '", "scheme": "HTTPS"})",
       "API=https://&#34;&gt;&lt;x &#39;/api|host=https://&#34;&gt;&lt;x &#39;|HOST=<&#34;&gt;&lt;x &#39;>|PORT=<>|"
       "http<>|https< selected>"},
      {"no host or port keys, odd scheme", R"({"scheme": "ftp"})",
       "API=http:///api|host=http://|HOST=<>|PORT=<>|http< selected>|https<>"},
      {"null port, numeric host", R"({"host": 5, "port": null})",
       "API=http://5/api|host=http://5|HOST=<5>|PORT=<>|http< selected>|https<>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(render_template(TEMPLATE, make_snapshot(Settings::parse(c.config))), c.expected) << c.name;
  }
}

TEST(RenderTemplate, InsertedValuesAreNotScannedAgain) {
  const auto snapshot = make_snapshot(Settings::parse(R"({"host": "{{ PORT }}", "port": 1})"));
  // The host value looks like a marker but stays literal. An unknown marker is kept, and an
  // unclosed {{ at the end is left as it is.
  EXPECT_EQ(render_template("{{ HOST }}|{{ PORT }}|{{ OTHER }}|{{", snapshot), "{{ PORT }}|1|{{ OTHER }}|{{");
}

TEST(RenderPage, LeavesNoMarkerBehind) {
  // The real page filled from the defaults must leave none of the five markers.
  const std::string page = render_page(make_snapshot(default_settings()));
  EXPECT_NE(page.find("<html"), std::string::npos);
  for (const char* marker : {"{{ API_BASE }}", "{{ HOST }}", "{{ PORT }}", "{{ SCHEME_HTTP_SELECTED }}",
                             "{{ SCHEME_HTTPS_SELECTED }}"}) {
    EXPECT_EQ(page.find(marker), std::string::npos) << marker;
  }
}

}  // namespace
}  // namespace korvane
