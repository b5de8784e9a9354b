#pragma once

#include <webkit2/webkit2.h>

#include <functional>

namespace korvane {

// Test builds only. WebKitWebDriver starts the workbench with this argument; the release
// build has no command-line options at all.
inline constexpr const char* AUTOMATION_ARGUMENT = "--automation";

bool automation_requested(int argc, char** argv);

// Lets a WebDriver session take our one view instead of opening a window of its own.
// Call before the GUI loop runs, with the view already made.
void serve_automation(WebKitWebContext* context, WebKitWebView* view, std::function<void()> on_session_close);

} // namespace korvane
