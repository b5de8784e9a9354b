// conversations/image-viewer: not built yet
