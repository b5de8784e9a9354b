// connection/login: not built yet
