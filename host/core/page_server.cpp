#include "page_server.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <thread>

#include "page_template.h"

namespace korvane {
namespace {

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// Only our own origin may ask: a web page that rebinds some DNS name to 127.0.0.1 sends
// its own name in Host and is refused.
bool is_own_host(const httplib::Request& request, int port) {
  const std::string host = request.get_header_value("Host");
  std::string suffix = std::to_string(port);
  suffix.insert(suffix.begin(), ':');
  if (host.size() <= suffix.size() || !host.ends_with(suffix)) return false;
  const std::string_view name = std::string_view(host).substr(0, host.size() - suffix.size());
  return name == "127.0.0.1" || equals_ignoring_case(name, "localhost");
}

}  // namespace

struct PageServer::Impl {
  const CurrentSettings& settings;
  httplib::Server server;
  std::thread listener;
  std::atomic<int> port{-1};
  std::atomic<bool> listen_returned{false};

  explicit Impl(const CurrentSettings& current) : settings(current) {}

  void register_routes() {
    server.set_keep_alive_timeout(1);  // stop() would otherwise wait for idle keep-alive clients
    // Bodies are read before any handler looks at the request; nothing here needs a large one.
    server.set_payload_max_length(64 * 1024);
    server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
      if (is_own_host(request, port.load())) return httplib::Server::HandlerResponse::Unhandled;
      response.status = 403;
      response.set_content("forbidden", "text/plain; charset=utf-8");
      return httplib::Server::HandlerResponse::Handled;
    });
    server.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
      response.status = 500;
      response.set_content("internal error", "text/plain; charset=utf-8");
    });

    // The request body is deliberately neither read nor stored.
    server.Post("/save_quick", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("ok", "text/plain; charset=utf-8");
    });
    server.Get("/save_quick", [](const httplib::Request&, httplib::Response& response) {
      response.status = 405;
      response.set_header("Allow", "POST");
      response.set_content("method not allowed", "text/plain; charset=utf-8");
    });
    server.Get("/", [this](const httplib::Request&, httplib::Response& response) {
      const auto snapshot = settings.current();
      response.set_header("Cache-Control", "no-store");
      response.set_content(render_page(*snapshot), "text/html; charset=utf-8");
    });
    server.Get("/config.json", [this](const httplib::Request&, httplib::Response& response) {
      const auto snapshot = settings.current();
      response.set_header("Cache-Control", "no-store");
      response.set_content(snapshot->config.dump(2, ' ', false, Settings::error_handler_t::replace),
                           "application/json");
    });
  }
};

PageServer::PageServer(const CurrentSettings& settings) : impl_(std::make_unique<Impl>(settings)) {
  impl_->register_routes();
}

PageServer::~PageServer() { stop(); }

int PageServer::bind() {
  const int bound = impl_->server.bind_to_any_port("127.0.0.1");
  impl_->port = bound > 0 ? bound : -1;
  return impl_->port;
}

int PageServer::port() const { return impl_->port; }

void PageServer::start() {
  if (impl_->port <= 0 || impl_->listener.joinable()) return;
  impl_->listen_returned = false;
  impl_->listener = std::thread([impl = impl_.get()] {
    impl->server.listen_after_bind();
    impl->listen_returned = true;
  });
  // Server::stop() does nothing until the loop runs, so wait for it: a stop() right after
  // start() would otherwise join a thread that never ends.
  while (!impl_->server.is_running() && !impl_->listen_returned) std::this_thread::yield();
}

void PageServer::stop() {
  if (!impl_->listener.joinable()) return;
  impl_->server.stop();
  impl_->listener.join();
}

}  // namespace korvane
