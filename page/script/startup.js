// Wires the page in document order, once every piece above has defined its functions.
wireComposerInput();   // screenshot-tip click watcher, paste/input/Enter of the text area
wireComposer();        // emoji and screenshot tools, first send-button state
wireMenuHiding();      // the document click that hides both context menus
wireChatSearch();      // conversation search
bindMsgScroll();       // message box scroll watcher
scheduleServerCheck(); // server check 500 ms after the document is ready
bindZoomPan();         // image viewer handlers
