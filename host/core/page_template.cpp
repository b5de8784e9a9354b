/*
 * Fills the markers of the built-in page from one settings snapshot in a single left-to-right
 * scan. render_template first builds a table of five marker and value pairs. It then copies the
 * page text that lies between markers and splices in each value. Host, port and API base are
 * HTML-escaped before insertion. The two scheme markers become " selected" or empty according to
 * the normalized scheme, and any "{{" that starts no known marker stays in the output as it was.
 */
#include "page_template.h"

#include <algorithm>
#include <array>
#include <utility>

#include "address_rules.h"

namespace korvane {

extern const std::string_view HTML_PAGE;

namespace {

// Gives empty text when the config is not an object or lacks the key, so a missing host or port
// renders as an empty field.
std::string member_text(const Settings& config, const char* key) {
  return config.is_object() && config.contains(key) ? value_text(config[key]) : "";
}

}  // namespace

std::string html_escape(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&#34;"; break;
      case '\'': escaped += "&#39;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

std::string render_template(std::string_view page, const SettingsSnapshot& settings) {
  const Settings& config = settings.config;
  // A missing "scheme" key passes a null Settings to normalize_scheme. Because scheme is one
  // string, at most one of the two selected markers below gets " selected".
  const std::string scheme =
      normalize_scheme(config.is_object() && config.contains("scheme") ? config["scheme"] : Settings());
  const std::array<std::pair<std::string_view, std::string>, 5> values = {{
      {"{{ API_BASE }}", html_escape(settings.api_base)},
      {"{{ HOST }}", html_escape(member_text(config, "host"))},
      {"{{ PORT }}", html_escape(member_text(config, "port"))},
      {"{{ SCHEME_HTTP_SELECTED }}", scheme == "http" ? " selected" : ""},
      {"{{ SCHEME_HTTPS_SELECTED }}", scheme == "https" ? " selected" : ""},
  }};

  std::string rendered;
  rendered.reserve(page.size() + 256);
  std::size_t copied = 0;
  // The next search starts at `at` in `page`, never in `rendered`. Text that a value inserts is
  // therefore never searched, even if it contains a marker.
  for (std::size_t at = page.find("{{"); at != std::string_view::npos; at = page.find("{{", at)) {
    const auto known = std::find_if(values.begin(), values.end(),
                                    [&](const auto& value) { return page.substr(at).starts_with(value.first); });
    // An unknown "{{ X }}" is skipped by two characters, and `copied` stays where it was, so the
    // next append copies it unchanged.
    if (known == values.end()) {
      at += 2;
      continue;
    }
    rendered.append(page.substr(copied, at - copied));
    rendered.append(known->second);
    at += known->first.size();
    copied = at;
  }
  // Appends the tail after the last replaced marker, or the whole page when no marker matched.
  rendered.append(page.substr(copied));
  return rendered;
}

std::string render_page(const SettingsSnapshot& settings) { return render_template(HTML_PAGE, settings); }

}  // namespace korvane
