#include "gui_dispatch.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace korvane {
namespace {

// Work posted from many threads at once all runs, on the loop's thread, each piece once,
// and in posting order per thread.
TEST(GuiDispatch, WorkFromAnyThreadRunsOnTheLoopThreadInOrder) {
  constexpr int THREADS = 8;
  constexpr int POSTS = 200;
  const std::thread::id loop_thread = std::this_thread::get_id();
  std::atomic<int> off_thread_runs{0};
  std::vector<std::vector<int>> seen(THREADS); // touched on the loop thread only
  int runs = 0;

  // The default context is the GUI loop's; owning it makes this thread the GUI thread.
  ASSERT_TRUE(g_main_context_acquire(g_main_context_default()));
  std::vector<std::thread> posters;
  for (int t = 0; t < THREADS; ++t) {
    posters.emplace_back([&, t] {
      for (int i = 0; i < POSTS; ++i) {
        dispatch([&, t, i] {
          if (std::this_thread::get_id() != loop_thread) {
            ++off_thread_runs;
          }
          seen[t].push_back(i);
          ++runs;
        });
      }
    });
  }
  const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
  while (runs < THREADS * POSTS && g_get_monotonic_time() < deadline) {
    g_main_context_iteration(nullptr, TRUE);
  }
  for (auto& poster : posters) {
    poster.join();
  }
  g_main_context_release(g_main_context_default());

  EXPECT_EQ(runs, THREADS * POSTS);
  EXPECT_EQ(off_thread_runs, 0);
  for (int t = 0; t < THREADS; ++t) {
    std::vector<int> expected(POSTS);
    for (int i = 0; i < POSTS; ++i) {
      expected[i] = i;
    }
    EXPECT_EQ(seen[t], expected) << "thread " << t;
  }
}

TEST(GuiDispatch, AThrowingPieceOfWorkDoesNotStopTheLoop) {
  bool later_ran = false;
  ASSERT_TRUE(g_main_context_acquire(g_main_context_default()));
  dispatch([] { throw std::runtime_error("broken handler"); });
  dispatch([&] { later_ran = true; });
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  g_main_context_release(g_main_context_default());
  EXPECT_TRUE(later_ran);
}

} // namespace
} // namespace korvane
