// conversations/composer: not built yet
