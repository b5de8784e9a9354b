#pragma once

#include <webkit2/webkit2.h>

namespace korvane {

// Settings the workbench view needs: timers at full rate while hidden, software rendering.
void apply_view_settings(WebKitSettings* settings);

} // namespace korvane
