/*
 * Each override appends to its own vector under one mutex, and each accessor returns a copy taken
 * under that same lock. A test thread can therefore read while another thread is still calling in.
 * Only show_tray_frame stores the caller's thread id, so tests can check which thread showed each
 * frame.
 */
#pragma once
// A DesktopSignals that records every call, with the calling thread, for the core's tests.
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "desktop_signals.h"

namespace korvane::testing_support {

struct RecordedFrame {
  std::thread::id thread;
  TrayFrame frame;
};

class RecordingSignals : public DesktopSignals {
 public:
  void set_window_title(const std::string& title) override {
    std::lock_guard lock(mutex_);
    titles_.push_back(title);
  }
  void show_tray_frame(TrayFrame frame) override {
    std::lock_guard lock(mutex_);
    frames_.push_back({std::this_thread::get_id(), frame});
  }
  void play_sound(const std::string& wav_path) override {
    std::lock_guard lock(mutex_);
    sounds_.push_back(wav_path);
  }

  std::vector<std::string> titles() const { return locked_copy(titles_); }
  std::vector<RecordedFrame> frames() const { return locked_copy(frames_); }
  std::vector<std::string> sounds() const { return locked_copy(sounds_); }

 private:
  template <typename T>
  T locked_copy(const T& value) const {
    std::lock_guard lock(mutex_);
    return value;
  }

  // Mutable so the const accessors can lock it.
  mutable std::mutex mutex_;
  std::vector<std::string> titles_;
  std::vector<RecordedFrame> frames_;
  std::vector<std::string> sounds_;
};

}  // namespace korvane::testing_support
