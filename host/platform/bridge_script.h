#pragma once

namespace korvane {

// Name of the script message handler the page-facing object posts to.
inline constexpr const char* BRIDGE_HANDLER_NAME = "korvaneHost";

// Defines window.hostApi: each operation posts {op, args} and returns the reply's promise.
// `async` turns a message that cannot be serialised into a rejected promise, not a throw.
inline constexpr const char* BRIDGE_SCRIPT = R"JS((() => {
  'use strict';
  const channel = window.webkit.messageHandlers.korvaneHost;
  const operations = ['getLocalConfig', 'saveQuickList', 'saveHostPort', 'start_flash', 'stop_flash',
                      'set_window_title', 'play_msg_sound'];
  const api = {};
  for (const op of operations) {
    api[op] = async (...args) => channel.postMessage({ op, args });
  }
  Object.defineProperty(window, 'hostApi', { value: Object.freeze(api), enumerable: true });
})();)JS";

} // namespace korvane
