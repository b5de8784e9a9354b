/*
 * Tests FlashLoop with RecordingSignals, which records each tray frame together with the thread
 * that set it. The helpers treat any thread that showed the dimmed frame as a loop. They check
 * that loop frames alternate dimmed then normal, with each pair from one thread. The tests cover
 * concurrent starts, rapid stop and start from several threads, stop while idle, and shutdown.
 */
#include "flash_loop.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "recording_signals.h"

namespace korvane {
namespace {

using namespace std::chrono_literals;
using testing_support::RecordedFrame;
using testing_support::RecordingSignals;

// Waits for a condition; the limit only keeps a broken loop from hanging the suite.
template <typename Condition>
bool eventually(Condition condition) {
  // Ten seconds is far beyond the 1 ms cycles used here.
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

std::set<std::thread::id> loop_threads(const std::vector<RecordedFrame>& frames) {
  std::set<std::thread::id> threads;
  for (const auto& f : frames) {
    // The Normal frame that stop sets from the caller's thread does not make that thread a loop.
    if (f.frame == TrayFrame::Dimmed) threads.insert(f.thread);  // only loops show the dimmed image
  }
  return threads;
}

// Frames of loop threads must read Dimmed, Normal, Dimmed, Normal... each pair from one
// thread; two loops at once would put two dimmed frames, or another loop's frame, in between.
::testing::AssertionResult one_loop_at_a_time(const std::vector<RecordedFrame>& frames) {
  const auto loops = loop_threads(frames);
  std::optional<std::thread::id> mid_cycle;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const RecordedFrame& f = frames[i];
    // Frames from threads that are not loops, such as stop's own Normal frame, are skipped.
    if (!loops.contains(f.thread)) continue;
    if (f.frame == TrayFrame::Dimmed) {
      if (mid_cycle) return ::testing::AssertionFailure() << "frame " << i << ": dimmed while a cycle is open";
      mid_cycle = f.thread;
    } else {
      if (mid_cycle != f.thread) return ::testing::AssertionFailure() << "frame " << i << ": normal from another loop";
      mid_cycle.reset();
    }
  }
  // Every dimmed frame must be closed by a normal one before the loops end.
  if (mid_cycle) return ::testing::AssertionFailure() << "a loop ended on the dimmed image";
  return ::testing::AssertionSuccess();
}

std::size_t dimmed_count(const std::vector<RecordedFrame>& frames) {
  return std::count_if(frames.begin(), frames.end(), [](const auto& f) { return f.frame == TrayFrame::Dimmed; });
}

// Four concurrent starts, and one more while the loop runs, must all share a single loop thread.
TEST(FlashLoop, RepeatedStartsShareOneLoopWhichStopEnds) {
  RecordingSignals signals;
  FlashLoop flash(signals, 1ms);
  std::vector<std::thread> starters;
  for (int i = 0; i < 4; ++i) starters.emplace_back([&] { flash.start(); });
  for (auto& t : starters) t.join();
  // Waiting for three dimmed frames makes sure the loop is cycling before the extra start.
  ASSERT_TRUE(eventually([&] { return dimmed_count(signals.frames()) >= 3; }));
  flash.start();

  flash.stop();
  EXPECT_FALSE(flash.is_flashing());
  // is_flashing drops at once, but the loop thread may take a moment to finish.
  ASSERT_TRUE(eventually([&] { return !flash.loop_running(); })) << "stop must end the loop";

  const auto frames = signals.frames();
  EXPECT_EQ(loop_threads(frames).size(), 1u);
  EXPECT_TRUE(one_loop_at_a_time(frames));
  EXPECT_EQ(frames.back().frame, TrayFrame::Normal);
}

// Four threads each toggle 300 times, hitting stop and start at every point of a cycle.
TEST(FlashLoop, StopThenStartWithinACycleNeverLeavesTwoLoops) {
  RecordingSignals signals;
  FlashLoop flash(signals, 1ms);
  std::vector<std::thread> togglers;
  for (int t = 0; t < 4; ++t) {
    togglers.emplace_back([&] {
      for (int i = 0; i < 300; ++i) {
        flash.stop();
        flash.start();
        if (i % 16 == 0) std::this_thread::sleep_for(1ms);  // let loops reach every point of a cycle
      }
    });
  }
  for (auto& t : togglers) t.join();
  // Every thread's last call was start, so flashing must stay on.
  EXPECT_TRUE(flash.is_flashing());
  EXPECT_TRUE(eventually([&] { return flash.loop_running(); })) << "the last start must leave a loop";
  flash.stop();
  ASSERT_TRUE(eventually([&] { return !flash.loop_running(); }));

  const auto frames = signals.frames();
  EXPECT_GT(dimmed_count(frames), 0u);
  EXPECT_TRUE(one_loop_at_a_time(frames));
}

TEST(FlashLoop, StopWhileIdleOnlyShowsTheNormalImage) {
  RecordingSignals signals;
  FlashLoop flash(signals, 1ms);
  flash.stop();
  const auto frames = signals.frames();
  // Stop with no loop running sets Normal once from the calling thread and starts nothing.
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].frame, TrayFrame::Normal);
  EXPECT_EQ(frames[0].thread, std::this_thread::get_id());
  EXPECT_FALSE(flash.is_flashing());
  EXPECT_FALSE(flash.loop_running());
}

TEST(FlashLoop, ShutdownEndsTheLoopAndRefusesNewStarts) {
  RecordingSignals signals;
  // A one-hour cycle parks the loop in its wait, so shutdown has to wake it.
  FlashLoop flash(signals, 1h);  // a loop parked in its wait: shutdown must not wait out the cycle
  flash.start();
  // Exactly one dimmed frame shows the loop has reached its wait.
  ASSERT_TRUE(eventually([&] { return dimmed_count(signals.frames()) == 1; }));

  flash.shutdown();
  ASSERT_TRUE(eventually([&] { return !flash.loop_running(); }));
  EXPECT_FALSE(flash.is_flashing());
  flash.start();
  EXPECT_FALSE(flash.is_flashing());
  EXPECT_FALSE(flash.loop_running());
  // A start after shutdown adds no dimmed frame and leaves the tray normal.
  EXPECT_EQ(dimmed_count(signals.frames()), 1u);
  EXPECT_EQ(signals.frames().back().frame, TrayFrame::Normal);
}

}  // namespace
}  // namespace korvane
