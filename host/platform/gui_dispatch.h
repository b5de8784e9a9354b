#pragma once

#include <functional>

namespace korvane {

// The one thread-safe road onto the GTK main loop. GTK is single-threaded, so every
// window, tray and bridge-reply call made from another thread goes through here.
// Called on the GUI thread itself, the work runs at once.
void dispatch(std::function<void()> work);

} // namespace korvane
