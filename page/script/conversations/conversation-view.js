// conversations/conversation-view: not built yet
