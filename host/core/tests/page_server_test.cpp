/*
 * Runs a real PageServer on loopback and checks its routes, its Host check, the save_quick
 * endpoint, how the served settings follow Api saves, the bind address and stopping. Each fixture
 * test writes STARTING_FILE into its own temp folder, builds CurrentSettings from it, binds, keeps
 * the returned port and starts the server. The destructor stops it.
 */
#include "page_server.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include "bridge_api.h"
#include "page_template.h"
#include "recording_signals.h"
#include "temp_folder.h"

namespace korvane {
namespace {

using json = nlohmann::ordered_json;
using namespace std::chrono_literals;
using testing_support::read_text;
using testing_support::write_text;

// The non-ASCII entry and the key order let a test compare the file byte for byte after a POST.
const char* const STARTING_FILE = R"({"host": "old.example", "port": 81, "quick_list": ["早"], "scheme": "http"})";

class PageServerTest : public ::testing::Test {
 protected:
  PageServerTest() {
    write_text(path, STARTING_FILE);
    settings = std::make_unique<CurrentSettings>(make_snapshot(load_config(path)));
    server = std::make_unique<PageServer>(*settings);
    // bind() must come before start(), and get() connects to the port it returned.
    port = server->bind();
    server->start();
  }
  ~PageServerTest() override { server->stop(); }

  // Each call opens a new client; the host-name test passes its own Host header through headers.
  httplib::Result get(const std::string& target, httplib::Headers headers = {}) {
    httplib::Client client("127.0.0.1", port);
    return client.Get(target.c_str(), headers);
  }

  testing_support::TempFolder folder;
  std::string path = folder.file("config.json");
  std::unique_ptr<CurrentSettings> settings;
  std::unique_ptr<PageServer> server;
  int port = 0;
};

TEST_F(PageServerTest, ServesThePageRenderedFromTheCurrentSettings) {
  ASSERT_GT(port, 0);
  EXPECT_EQ(server->port(), port);
  const auto page = get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  // The page is rendered from the current snapshot, not read from a file.
  EXPECT_EQ(page->body, render_page(*settings->current()));

  const auto config = get("/config.json");
  ASSERT_TRUE(config);
  EXPECT_EQ(config->status, 200);
  EXPECT_EQ(config->get_header_value("Content-Type"), "application/json");
  // The served JSON equals what load_config reads from the file.
  EXPECT_EQ(json::parse(config->body), load_config(path));

  EXPECT_EQ(get("/other")->status, 404);
}

TEST_F(PageServerTest, AnswersOnlyItsOwnHostNames) {
  const std::string own = std::to_string(port);
  const std::string other = std::to_string(port + 1);
  const std::pair<std::string, int> cases[] = {
      {"127.0.0.1:" + own, 200},
      {"localhost:" + own, 200},
      {"LocalHost:" + own, 200},
      {"evil.example:" + own, 403},
      {"localhost.evil.example:" + own, 403},
      {"127.0.0.1:" + other, 403},
      {"127.0.0.1", 403},
      {"localhost", 403},
      {"[::1]:" + own, 403},
      {"", 403},
  };
  for (const auto& [host, status] : cases) {
    for (const char* target : {"/", "/config.json"}) {
      const auto response = get(target, {{"Host", host}});
      ASSERT_TRUE(response) << host;
      EXPECT_EQ(response->status, status) << "Host: \"" << host << "\" " << target;
      if (status == 403) {
        // A rejected request must not leak the configured host in its body.
        EXPECT_EQ(response->body.find("old.example"), std::string::npos) << host;
      }
    }
  }
}

TEST_F(PageServerTest, SaveQuickTakesOnlyPostAndStoresNothing) {
  EXPECT_EQ(get("/save_quick")->status, 405);

  httplib::Client client("127.0.0.1", port);
  const auto posted = client.Post("/save_quick", R"({"quick_list": ["x"]})", "application/json");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 200);
  EXPECT_EQ(posted->body, "ok");
  // A 1 MiB body (1 << 20 = 1048576 bytes) gets 413.
  EXPECT_EQ(client.Post("/save_quick", std::string(1 << 20, 'x'), "text/plain")->status, 413);
  EXPECT_EQ(read_text(path), STARTING_FILE);
  // The folder still holds only config.json, so the POST left no temporary or extra file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST_F(PageServerTest, ServedSettingsFollowAddressSavesButNotQuickListSaves) {
  testing_support::RecordingSignals signals;
  FlashLoop flash(signals, 1ms);
  Api api(path, *settings, flash, signals);

  // saveQuickList does not refresh what is served: the quick list served stays the starting one.
  api.saveQuickList(json::array({"新的"}));
  EXPECT_EQ(json::parse(get("/config.json")->body)["quick_list"], json::array({"早"}));

  // After saveHostPort the served JSON also shows the quick list saved earlier, so the file is
  // read back again.
  ASSERT_EQ(api.saveHostPort("10.0.0.5", "8443", "https"), json(true));
  const json served = json::parse(get("/config.json")->body);
  EXPECT_EQ(served.dump(),
            R"({"host":"10.0.0.5","port":8443,"quick_list":["新的"],"scheme":"https"})");
  EXPECT_EQ(get("/")->body, render_page(*settings->current()));
  EXPECT_EQ(settings->current()->api_base, "https://10.0.0.5:8443");
}

TEST_F(PageServerTest, ListensOnlyOn127001) {
  // 127.0.0.2 is loopback too: it answers only if the server had bound every address.
  httplib::Client other("127.0.0.2", port);
  other.set_connection_timeout(2s);
  // A failed result means no connection was made within the 2 second timeout.
  EXPECT_FALSE(other.Get("/"));
}

TEST(PageServer, StopsRightAfterStartAndTwice) {
  CurrentSettings settings(make_snapshot(default_settings()));
  PageServer server(settings);
  ASSERT_GT(server.bind(), 0);
  server.start();
  server.stop();
  // A second stop must not fail, and after it the port accepts no connection.
  server.stop();
  httplib::Client client("127.0.0.1", server.port());
  client.set_connection_timeout(2s);
  EXPECT_FALSE(client.Get("/"));
}

}  // namespace
}  // namespace korvane
