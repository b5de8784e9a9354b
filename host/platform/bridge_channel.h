#pragma once

#include "bridge_api.h"

#include <webkit2/webkit2.h>

namespace korvane {

// Carries the page's window.hostApi calls to Api::call. Each call runs on a worker thread
// (several at once); its reply goes back through dispatch, since WebKit objects belong to
// the GUI thread.
class BridgeChannel {
public:
  BridgeChannel(WebKitUserContentManager* content_manager, Api& api);
  BridgeChannel(const BridgeChannel&) = delete;
  BridgeChannel& operator=(const BridgeChannel&) = delete;

private:
  Api& api_;
};

} // namespace korvane
