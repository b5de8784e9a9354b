// korvane-demo-server: a demo service server for the workbench, on SQLite.
#include "options.h"
#include "resources.h"
#include "routes.h"
#include "schema.h"
#include "secrets.h"
#include "seed_world.h"
#include "server_context.h"
#include "settings.h"
#include "simulator.h"

#include <httplib.h>

#include <csignal>
#include <iostream>
#include <memory>
#include <pthread.h>
#include <thread>

using namespace korvane::server;
namespace fs = std::filesystem;

namespace {

constexpr size_t kWorkerThreads = 64;

std::string url_host(const std::string &host) {
  // A wildcard address is no place to fetch pictures from; this machine is.
  if (host == "0.0.0.0") return "127.0.0.1";
  if (host == "::") return "[::1]";
  if (host.find(':') != std::string::npos) return "[" + host + "]";
  return host;
}

// SIGINT/SIGTERM are taken by one thread with sigwait, which may then call stop() safely.
sigset_t termination_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

int run(const Options &options) {
  fs::path data = fs::absolute(options.data_dir);
  fs::create_directories(data / "uploads");
  init_secrets();
  Settings settings = load_or_create_settings(data / "settings.json");
  Database db(data / "korvane.db");
  create_schema(db);

  httplib::Server server;
  // httplib gives each open connection a pool thread until it goes idle; a browser
  // keeps several open per page, so a handful of agents would exhaust a small pool.
  server.new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
  server.set_keep_alive_timeout(3);
  server.set_keep_alive_max_count(100);
  // httplib writes headers and body separately; without this a small body waits
  // for the delayed ACK of the headers (~40 ms).
  server.set_tcp_nodelay(true);
  int port = options.port == 0 ? server.bind_to_any_port(options.host) : options.port;
  if (port <= 0 || (options.port != 0 && !server.bind_to_port(options.host, port))) {
    std::cerr << "cannot listen on " << options.host << ":" << options.port << "\n";
    return 1;
  }
  std::string own_base = "http://" + url_host(options.host) + ":" + std::to_string(port);
  std::string public_base = settings.public_base.empty() ? own_base : settings.public_base;

  fs::path resources = find_resources();
  UploadsFolder uploads(data / "uploads");
  install_bundled_emoji(resources, uploads);
  seed_first_start(db, uploads, SeedSources{resources, public_base, settings.picture_max_pixels});

  ServerContext ctx(settings, public_base, db, uploads);
  ctx.decoy_password_hash = hash_password(random_token());
  install_routes(server, ctx);

  std::unique_ptr<PlayerSimulator> simulator;
  if (options.simulate)
    simulator = std::make_unique<PlayerSimulator>(ctx.chat, seeded_player_ids(), settings.simulate_every_seconds);

  std::thread signal_waiter([&server] {
    sigset_t set = termination_signals();
    int signal = 0;
    sigwait(&set, &signal);
    server.stop();
  });
  signal_waiter.detach();

  std::cout << "listening on " << own_base << std::endl;
  bool ok = server.listen_after_bind();
  simulator.reset();
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
  ParsedOptions parsed = parse_options(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.options) {
    std::cerr << parsed.error << "\n\n" << usage_text();
    return 2;
  }
  if (parsed.options->help) {
    std::cout << usage_text();
    return 0;
  }
  // Blocked before any thread starts, so every thread inherits the mask.
  sigset_t set = termination_signals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  try {
    return run(*parsed.options);
  } catch (const std::exception &e) {
    std::cerr << "korvane-demo-server: " << e.what() << "\n";
    return 1;
  }
}
