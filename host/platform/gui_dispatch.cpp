#include "gui_dispatch.h"

#include <glib.h>

namespace korvane {
namespace {

gboolean run_work_cb(gpointer data) {
  auto* work = static_cast<std::function<void()>*>(data);
  // An exception must not unwind through the C main loop.
  try {
    (*work)();
  } catch (...) {
  }
  return G_SOURCE_REMOVE;
}

void delete_work_cb(gpointer data) { delete static_cast<std::function<void()>*>(data); }

} // namespace

void dispatch(std::function<void()> work) {
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_work_cb,
                             new std::function<void()>(std::move(work)), delete_work_cb);
}

} // namespace korvane
