#include "workbench_window.h"

#include "host_state.h"
#include "navigation_policy.h"
#include "page_origin.h"
#include "view_settings.h"

namespace korvane {
namespace {

constexpr int WINDOW_WIDTH = 1200;
constexpr int WINDOW_HEIGHT = 800;

// on_closing: closing only hides the window; the page keeps refreshing and alerting.
gboolean hide_on_delete_cb(GtkWidget* window, GdkEvent*, gpointer) {
  gtk_widget_hide(window);
  return TRUE;
}

WebKitWebView* create_view(const WindowSetup& setup) {
  WebKitSettings* settings = webkit_settings_new();
  apply_view_settings(settings);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,                                    //
                                            "web-context", setup.web_context,                        //
                                            "user-content-manager", setup.content_manager,           //
                                            "settings", settings,                                    //
                                            "is-controlled-by-automation", setup.controlled_by_automation, //
                                            nullptr));
  g_object_unref(settings);
  return view;
}

} // namespace

WorkbenchWindow::WorkbenchWindow(const WindowSetup& setup) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), ORIGINAL_TITLE);
  gtk_window_set_default_size(GTK_WINDOW(window_), WINDOW_WIDTH, WINDOW_HEIGHT);
  gtk_window_set_resizable(GTK_WINDOW(window_), TRUE);
  g_signal_connect(window_, "delete-event", G_CALLBACK(hide_on_delete_cb), nullptr);

  view_ = create_view(setup);
  lock_view_to_page_server(view_, setup.page_port);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  webkit_web_view_load_uri(view_, page_server_origin(setup.page_port).c_str());
  gtk_widget_show_all(window_);
}

void WorkbenchWindow::show() {
  if (window_ == nullptr) {
    return;
  }
  gtk_widget_show(window_);
  gtk_window_deiconify(GTK_WINDOW(window_));
  gtk_window_present(GTK_WINDOW(window_));
}

void WorkbenchWindow::set_title(const std::string& title) {
  if (window_ != nullptr) {
    gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
  }
}

void WorkbenchWindow::destroy() {
  if (window_ != nullptr) {
    gtk_widget_destroy(window_);
    window_ = nullptr;
    view_ = nullptr;
  }
}

} // namespace korvane
