#include "gui_desktop_signals.h"

#include "gui_dispatch.h"
#include "message_sound.h"
#include "tray_icon.h"
#include "workbench_window.h"

namespace korvane {

void GuiDesktopSignals::set_window_title(const std::string& title) {
  dispatch([&widgets = widgets_, title] {
    if (widgets.window != nullptr) {
      widgets.window->set_title(title);
    }
  });
}

void GuiDesktopSignals::show_tray_frame(TrayFrame frame) {
  dispatch([&widgets = widgets_, frame] {
    if (widgets.tray == nullptr) {
      return;
    }
    if (frame == TrayFrame::Dimmed) {
      widgets.tray->show_dimmed();
    } else {
      widgets.tray->show_normal();
    }
  });
}

void GuiDesktopSignals::play_sound(const std::string& wav_path) { play_message_sound(wav_path); }

} // namespace korvane
