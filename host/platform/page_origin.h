#pragma once

#include <string>
#include <string_view>

namespace korvane {

// The page server's origin as the web view sees it: "http://127.0.0.1:PORT".
std::string page_server_origin(int port);

// True for URIs the web view may load: the page server's own origin and about:blank.
// Everything else (other ports, other hosts, look-alike prefixes) is refused so that
// no foreign page ever reaches the bridge.
bool is_allowed_in_view(std::string_view uri, int port);

// True for links the system browser may open on the user's behalf.
bool is_web_link(std::string_view uri);

} // namespace korvane
