#pragma once
// The loopback HTTP server that hands the web view its page.
#include <memory>

#include "current_settings.h"

namespace korvane {

class PageServer {
 public:
  // Registers the routes: POST /save_quick, GET /, GET /config.json.
  explicit PageServer(const CurrentSettings& settings);
  ~PageServer();
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;

  // Binds 127.0.0.1 on a port the system picks; answers that port, or -1 when binding failed.
  int bind();
  int port() const;
  // Serves on a background thread; call after bind().
  void start();
  // Stops serving and joins the thread. Safe to call more than once.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace korvane
