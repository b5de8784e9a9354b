#pragma once

#include "desktop_signals.h"

namespace korvane {

class TrayIcon;
class WorkbenchWindow;

// The widgets the core's signals reach. Read and written on the GUI thread only;
// null until the start-up sequence has made them.
struct DesktopWidgets {
  WorkbenchWindow* window = nullptr;
  TrayIcon* tray = nullptr;
};

// The core's desktop signals on GTK: window and tray changes go through dispatch, so any
// thread may call them. Sound needs no GUI thread and plays from the caller's thread.
class GuiDesktopSignals final : public DesktopSignals {
public:
  explicit GuiDesktopSignals(DesktopWidgets& widgets) : widgets_(widgets) {}

  void set_window_title(const std::string& title) override;
  void show_tray_frame(TrayFrame frame) override;
  void play_sound(const std::string& wav_path) override;

private:
  DesktopWidgets& widgets_;
};

} // namespace korvane
