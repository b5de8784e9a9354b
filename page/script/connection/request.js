// connection/request: not built yet
