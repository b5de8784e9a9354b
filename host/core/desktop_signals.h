#pragma once
// What the core asks of the desktop. Implementations accept calls from any thread.
#include <string>

namespace korvane {

enum class TrayFrame { Normal, Dimmed };

struct DesktopSignals {
  virtual ~DesktopSignals() = default;
  virtual void set_window_title(const std::string& title) = 0;
  virtual void show_tray_frame(TrayFrame frame) = 0;
  // Asynchronous; failures ignored; a missing file plays the desktop's default sound.
  virtual void play_sound(const std::string& wav_path) = 0;
};

}  // namespace korvane
