// agent-tools/quick-replies: not built yet
