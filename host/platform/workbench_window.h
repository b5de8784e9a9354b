#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace korvane {

struct WindowSetup {
  int page_port = 0;
  WebKitWebContext* web_context = nullptr;
  WebKitUserContentManager* content_manager = nullptr;
  // Test builds: the view is the one WebDriver drives.
  bool controlled_by_automation = false;
};

// The one window with the page's web view. GUI thread only (other threads use dispatch).
class WorkbenchWindow {
public:
  explicit WorkbenchWindow(const WindowSetup& setup);
  WorkbenchWindow(const WorkbenchWindow&) = delete;
  WorkbenchWindow& operator=(const WorkbenchWindow&) = delete;

  // show_window: shows it and brings a minimised window back at its normal size.
  void show();
  void set_title(const std::string& title);
  void destroy();
  WebKitWebView* view() const { return view_; }

private:
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
};

} // namespace korvane
