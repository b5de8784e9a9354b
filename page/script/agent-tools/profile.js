// agent-tools/profile: not built yet
