#include "navigation_policy.h"

#include "page_origin.h"

#include <gtk/gtk.h>

namespace korvane {
namespace {

const char* requested_uri(WebKitPolicyDecision* decision) {
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  return uri != nullptr ? uri : "";
}

void open_in_system_browser(WebKitWebView* view, const char* uri) {
  if (!is_web_link(uri)) {
    return;
  }
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkWindow* window = GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
  // No browser installed is not the agent's problem to hear about here.
  gtk_show_uri_on_window(window, uri, GDK_CURRENT_TIME, nullptr);
}

gboolean decide_policy_cb(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer port_data) {
  const int port = GPOINTER_TO_INT(port_data);
  switch (type) {
  case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
    if (is_allowed_in_view(requested_uri(decision), port)) {
      return FALSE;
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
  case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
    open_in_system_browser(view, requested_uri(decision));
    webkit_policy_decision_ignore(decision);
    return TRUE;
  default:
    return FALSE;
  }
}

} // namespace

void lock_view_to_page_server(WebKitWebView* view, int port) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy_cb), GINT_TO_POINTER(port));
}

} // namespace korvane
