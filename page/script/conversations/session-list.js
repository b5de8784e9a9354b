// conversations/session-list: not built yet
