#pragma once

#include <webkit2/webkit2.h>

namespace korvane {

// Keeps the view (every frame of it) on the page server's origin, so the bridge only ever
// answers our own page; links meant for a new window open in the system browser instead.
void lock_view_to_page_server(WebKitWebView* view, int port);

} // namespace korvane
