#include "automation.h"

#include <string_view>

namespace korvane {
namespace {

struct AutomationTarget {
  WebKitWebView* view;
  std::function<void()> on_session_close;
};

WebKitWebView* create_web_view_cb(WebKitAutomationSession*, gpointer target) {
  return static_cast<AutomationTarget*>(target)->view;
}

void automation_started_cb(WebKitWebContext*, WebKitAutomationSession* session, gpointer target) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "korvane-workbench");
  webkit_application_info_set_version(info, 0, 1, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(create_web_view_cb), target);
}

// The driver closes the browsing context when the session ends; the program ends with it.
void view_close_cb(WebKitWebView*, gpointer target) { static_cast<AutomationTarget*>(target)->on_session_close(); }

} // namespace

bool automation_requested(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == AUTOMATION_ARGUMENT) {
      return true;
    }
  }
  return false;
}

void serve_automation(WebKitWebContext* context, WebKitWebView* view, std::function<void()> on_session_close) {
  // Lives as long as the process: the signals can fire until it ends.
  auto* target = new AutomationTarget{view, std::move(on_session_close)};
  g_signal_connect(context, "automation-started", G_CALLBACK(automation_started_cb), target);
  g_signal_connect(view, "close", G_CALLBACK(view_close_cb), target);
}

} // namespace korvane
