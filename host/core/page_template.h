#pragma once
// Fills the page template's markers from one settings snapshot.
#include <string>
#include <string_view>

#include "current_settings.h"

namespace korvane {

// & < > " ' become &amp; &lt; &gt; &#34; &#39;.
std::string html_escape(std::string_view text);

// Replaces {{ API_BASE }}, {{ HOST }}, {{ PORT }}, {{ SCHEME_HTTP_SELECTED }} and
// {{ SCHEME_HTTPS_SELECTED }} in one pass; inserted values are never scanned again.
std::string render_template(std::string_view page, const SettingsSnapshot& settings);

// render_template of the built-in Workbench page.
std::string render_page(const SettingsSnapshot& settings);

}  // namespace korvane
