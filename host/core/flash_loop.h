#pragma once
// Tray flashing: at most one loop alternates the dimmed and normal image until stopped.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "desktop_signals.h"

namespace korvane {

inline constexpr std::chrono::milliseconds FLASH_HALF_CYCLE{450};

class FlashLoop {
 public:
  explicit FlashLoop(DesktopSignals& signals, std::chrono::milliseconds half_cycle = FLASH_HALF_CYCLE);
  // Ends any loop and joins it.
  ~FlashLoop();
  FlashLoop(const FlashLoop&) = delete;
  FlashLoop& operator=(const FlashLoop&) = delete;

  // Starts flashing unless it already flashes. Any thread.
  void start();
  // Clears the flag and shows the normal image at once; a running loop ends after its cycle.
  void stop();
  // Clears tray_running for good: any loop ends and start() does nothing from now on.
  void shutdown();

  bool is_flashing() const;
  // True from a loop's start until it has shown its last normal image and let go.
  bool loop_running() const;

 private:
  void run_loop();
  bool should_flash() const;
  void wait_half_cycle();

  DesktopSignals& signals_;
  const std::chrono::milliseconds half_cycle_;
  std::atomic<bool> is_flashing_{false};
  std::atomic<bool> tray_running_{true};
  // Claimed with compare_exchange by whoever runs the loop; this is what keeps it to one loop.
  std::atomic<bool> loop_claimed_{false};

  std::mutex thread_mutex_;
  std::thread loop_thread_;
  std::mutex wake_mutex_;
  std::condition_variable wake_;
};

}  // namespace korvane
