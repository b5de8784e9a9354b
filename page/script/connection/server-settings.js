// connection/server-settings: not built yet
