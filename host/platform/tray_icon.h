#pragma once

#include "tray_images.h"

#include <functional>
#include <memory>

namespace korvane {

struct TrayActions {
  std::function<void()> open; // "打开": default item, also run by a click on the icon
  std::function<void()> quit; // "退出"
};

// The tray icon with its two-item menu. GTK is single-threaded, so the icon lives on
// the GUI loop and every member must be called on the GUI thread (use dispatch).
class TrayIcon {
public:
  TrayIcon(const RgbaImage& normal, const RgbaImage& dimmed, TrayActions actions);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  void show_normal();
  void show_dimmed();
  // Takes the icon out of the tray; the object stays valid but shows nothing.
  void remove();

private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

} // namespace korvane
