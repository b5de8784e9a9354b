// Wires the page in document order once every piece above has defined its functions.
// Each wiring function belongs to its piece; a piece that has none yet is skipped.
(function wirePage() {
  const steps = [
    'wireComposerInput',   // screenshot-tip click watcher, paste/input/Enter of the text area
    'wireComposer',        // emoji and screenshot tools, first send-button state
    'wireMenuHiding',      // the document click that hides both context menus
    'wireChatSearch',      // conversation search
    'bindMsgScroll',       // message box scroll watcher
    'scheduleServerCheck', // server check 500 ms after the document is ready
    'bindZoomPan',         // image viewer handlers
  ];
  for (const name of steps) {
    if (typeof window[name] === 'function') window[name]();
  }
})();
