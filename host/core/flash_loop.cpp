#include "flash_loop.h"

namespace korvane {

FlashLoop::FlashLoop(DesktopSignals& signals, std::chrono::milliseconds half_cycle)
    : signals_(signals), half_cycle_(half_cycle) {}

FlashLoop::~FlashLoop() {
  shutdown();
  std::lock_guard lock(thread_mutex_);
  if (loop_thread_.joinable()) loop_thread_.join();
}

void FlashLoop::start() {
  if (!tray_running_) return;
  is_flashing_ = true;
  bool unclaimed = false;
  // A loop that still runs (even one finishing its cycle after a stop) sees the flag and goes on;
  // only when nobody holds the claim does a new thread start.
  if (!loop_claimed_.compare_exchange_strong(unclaimed, true)) return;
  std::lock_guard lock(thread_mutex_);
  if (loop_thread_.joinable()) loop_thread_.join();  // an earlier loop that has already let go
  loop_thread_ = std::thread([this] { run_loop(); });
}

void FlashLoop::stop() {
  is_flashing_ = false;
  signals_.show_tray_frame(TrayFrame::Normal);
}

void FlashLoop::shutdown() {
  {
    std::lock_guard lock(wake_mutex_);
    tray_running_ = false;
    is_flashing_ = false;
  }
  wake_.notify_all();
}

bool FlashLoop::is_flashing() const { return is_flashing_; }

bool FlashLoop::loop_running() const { return loop_claimed_; }

bool FlashLoop::should_flash() const { return is_flashing_ && tray_running_; }

void FlashLoop::wait_half_cycle() {
  std::unique_lock lock(wake_mutex_);
  wake_.wait_for(lock, half_cycle_, [this] { return !tray_running_; });
}

void FlashLoop::run_loop() {
  for (;;) {
    while (should_flash()) {
      signals_.show_tray_frame(TrayFrame::Dimmed);
      wait_half_cycle();
      signals_.show_tray_frame(TrayFrame::Normal);
      wait_half_cycle();
    }
    loop_claimed_ = false;
    // A start() between our last test and letting go saw the claim taken and left the work
    // to us: take it back, unless another start() has already claimed it.
    bool unclaimed = false;
    if (!should_flash() || !loop_claimed_.compare_exchange_strong(unclaimed, true)) return;
  }
}

}  // namespace korvane
