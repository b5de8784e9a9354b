/*
 * Tests Api::call against a real config file in a temporary folder. The fixture writes
 * STARTING_FILE, builds CurrentSettings from load_config, and wires Api to a fast FlashLoop and to
 * RecordingSignals. Between them the tests cover how saveHostPort parses and stores addresses, how
 * saveQuickList and getLocalConfig touch the file, which calls are refused, what the signal
 * operations record, and whether concurrent saves keep both the file and the served settings
 * consistent.
 */
#include "bridge_api.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "recording_signals.h"
#include "temp_folder.h"

namespace korvane {
namespace {

using json = nlohmann::ordered_json;
using namespace std::chrono_literals;
using testing_support::read_text;
using testing_support::write_text;

// Carries "theme", a key no operation sets, so the tests can check that saves keep it, and
// non-ASCII text to check the round trip. Tests that must change nothing compare the file with
// this exact text.
const char* const STARTING_FILE = R"({
  "host": "old.example",
  "port": 81,
  "quick_list": [
    {
      "id": 1,
      "text": "您好"
    }
  ],
  "scheme": "http",
  "theme": "dark"
})";

class ApiTest : public ::testing::Test {
 protected:
  ApiTest() { write_text(path, STARTING_FILE); }

  // Members are built in declaration order: path needs folder, and flash and api take members
  // declared above them.
  testing_support::TempFolder folder;
  std::string path = folder.file("config.json");
  CurrentSettings settings{make_snapshot(load_config(path))};
  testing_support::RecordingSignals signals;
  // A 1 ms cycle keeps the flashing checks fast.
  FlashLoop flash{signals, 1ms};
  Api api{path, settings, flash, signals};
};

TEST_F(ApiTest, SaveHostPortWorkedCalls) {
  struct Case {
    json host, port, scheme;
    const char* stored_scheme;
    const char* stored_host;
    std::int64_t stored_port;
    const char* api_base;
  };
  // The port written in the host text beats the port box (9000 over 8080). A host with a scheme
  // but no port takes that scheme's default and ignores the box. An unreadable box ("abc", "80.5")
  // or an empty one gives the default too. The box is not range-checked, so -1 and 70000 are
  // stored. Text ports are stored as numbers.
  const Case cases[] = {
      {"10.0.0.5", 8080, "http", "http", "10.0.0.5", 8080, "http://10.0.0.5:8080"},
      {"10.0.0.5", "443", "https", "https", "10.0.0.5", 443, "https://10.0.0.5"},
      {"10.0.0.5", "80", "http", "http", "10.0.0.5", 80, "http://10.0.0.5:80"},
      {"10.0.0.5", 8080, "https", "https", "10.0.0.5", 8080, "https://10.0.0.5:8080"},
      {"10.0.0.5", "abc", "http", "http", "10.0.0.5", 80, "http://10.0.0.5:80"},
      {"10.0.0.5", "", "https", "https", "10.0.0.5", 443, "https://10.0.0.5"},
      {"10.0.0.5:9000", 8080, "http", "http", "10.0.0.5", 9000, "http://10.0.0.5:9000"},
      {"http://10.0.0.5", 8080, "http", "http", "10.0.0.5", 80, "http://10.0.0.5:80"},
      {"//10.0.0.5", 8080, "https", "https", "10.0.0.5", 443, "https://10.0.0.5"},
      {"[::1]", 8080, "http", "http", "[::1]", 8080, "http://[::1]:8080"},
      // Port box rule beyond the worked calls.
      {"10.0.0.5", "0", "http", "http", "10.0.0.5", 0, "http://10.0.0.5"},
      {"10.0.0.5", "\uFF18\uFF10\uFF18\uFF10", "http", "http", "10.0.0.5", 8080, "http://10.0.0.5:8080"},
      {"10.0.0.5", " +8080\u3000", "http", "http", "10.0.0.5", 8080, "http://10.0.0.5:8080"},
      {"10.0.0.5", "-1", "http", "http", "10.0.0.5", -1, "http://10.0.0.5:-1"},
      {"10.0.0.5", "80.5", "http", "http", "10.0.0.5", 80, "http://10.0.0.5:80"},
      {"10.0.0.5", nullptr, nullptr, "http", "10.0.0.5", 80, "http://10.0.0.5:80"},
      {"\u3000客服.example\u3000", 70000, "HTTPS", "https", "客服.example", 70000, "https://客服.example:70000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "host " << c.host.dump() << " port " << c.port.dump() << " scheme "
                                    << c.scheme.dump());
    // Rewrites the file so that each row starts from the same contents rather than from the
    // previous row's save.
    write_text(path, STARTING_FILE);
    const BridgeResult result = api.call("saveHostPort", json::array({c.host, c.port, c.scheme}));
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.value, json(true));

    // Keys keep their original order, and quick_list and theme come through untouched. The same
    // object is checked against both the file text and the served snapshot.
    const json expected_file = {{"host", c.stored_host},
                                {"port", c.stored_port},
                                {"quick_list", {{{"id", 1}, {"text", "您好"}}}},
                                {"scheme", c.stored_scheme},
                                {"theme", "dark"}};
    EXPECT_EQ(read_text(path), format_config(expected_file));
    const auto current = settings.current();
    EXPECT_EQ(current->config, expected_file);
    EXPECT_EQ(current->api_base, c.api_base);
  }
}

TEST_F(ApiTest, SaveHostPortWithoutAHostChangesNothing) {
  const auto before = settings.current();
  // Each of these parses to an empty host. The call still succeeds but answers EMPTY_HOST_ANSWER
  // instead of true.
  for (const json& host : {json(""), json(":8080"), json("\u3000 "), json(nullptr), json("http://"), json("//:80/x")}) {
    const BridgeResult result = api.call("saveHostPort", json::array({host, "8080", "http"}));
    ASSERT_TRUE(result.ok) << host.dump();
    EXPECT_EQ(result.value, json(EMPTY_HOST_ANSWER)) << host.dump();
  }
  EXPECT_EQ(read_text(path), STARTING_FILE);
  // Neither the file nor the served snapshot changed.
  EXPECT_EQ(settings.current(), before);
}

TEST_F(ApiTest, QuickListsAreStoredButTheServedConfigKeepsItsList) {
  const auto before = settings.current();
  // A value that is not an array is stored just as given.
  for (const json& list : {json::array(), json::array({{{"id", 7}, {"text", "稍等"}}}), json("not a list")}) {
    const BridgeResult result = api.call("saveQuickList", json::array({list}));
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.value, json(true));
    json expected = json::parse(STARTING_FILE);
    expected["quick_list"] = list;
    EXPECT_EQ(read_text(path), format_config(expected)) << list.dump();
    // getLocalConfig reads the file afresh, so it shows the new list even though the served
    // snapshot stays the old one.
    EXPECT_EQ(api.call("getLocalConfig", json::array()).value, expected) << "read afresh";
  }
  EXPECT_EQ(settings.current(), before);

  // The next address save makes the file's current list part of the served config.
  api.saveHostPort("10.0.0.5", "1", "http");
  // After saveHostPort rebuilds the snapshot, it carries whatever list the file held, here the
  // text value.
  EXPECT_EQ(settings.current()->config["quick_list"], "not a list");
}

TEST_F(ApiTest, GetLocalConfigWithoutAFileAnswersTheDefaults) {
  std::filesystem::remove(path);
  // Null arguments are accepted here, though an object is refused below. Reading must not create
  // the missing file.
  const BridgeResult result = api.call("getLocalConfig", nullptr);
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.value.dump(), R"({"host":"","port":"","quick_list":[],"scheme":"http"})");
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ApiTest, CallRefusesWhatItCannotRunAndNeverThrows) {
  struct Case {
    const char* op;
    json args;
    const char* error_mentions;
  };
  // Unknown names, including the empty one, are refused, and so are arguments that are not an
  // array. So is a saveHostPort argument that is an array or an object, though numbers and null
  // pass elsewhere. No refused call may touch the file.
  const Case cases[] = {
      {"deleteEverything", json::array(), "unknown operation"},
      {"", json::array(), "unknown operation"},
      {"getLocalConfig", json::object({{"a", 1}}), "array"},
      {"saveHostPort", json::array({json::array({"10.0.0.5"})}), "text"},
      {"saveHostPort", json::array({"10.0.0.5", json::object()}), "text"},
      {"saveHostPort", json::array({"10.0.0.5", "80", json::array()}), "text"},
  };
  for (const Case& c : cases) {
    const BridgeResult result = api.call(c.op, c.args);
    EXPECT_FALSE(result.ok) << c.op << " " << c.args.dump();
    EXPECT_NE(result.error.find(c.error_mentions), std::string::npos) << result.error;
  }
  EXPECT_EQ(read_text(path), STARTING_FILE);
}

TEST_F(ApiTest, SignalOperationsAnswerNothing) {
  // Text and numbers are recorded as titles, the number as "42". Arrays, null and a missing
  // argument record nothing, and every call answers null.
  for (const json& args : {json::array({"(有新消息) 游戏客服工作台 - Korvane游戏客服系统"}), json::array({42}),
                           json::array({json::array({"x"})}), json::array({nullptr}), json::array()}) {
    const BridgeResult result = api.call("set_window_title", args);
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(result.value.is_null()) << args.dump();
  }
  EXPECT_EQ(signals.titles(), (std::vector<std::string>{"(有新消息) 游戏客服工作台 - Korvane游戏客服系统", "42"}));

  const BridgeResult sound = api.call("play_msg_sound", json::array({"ignored"}));
  EXPECT_TRUE(sound.ok && sound.value.is_null());
  ASSERT_EQ(signals.sounds().size(), 1u);
  // The sound is msg.wav in the working directory, whatever argument is passed.
  EXPECT_EQ(signals.sounds()[0], (std::filesystem::current_path() / "msg.wav").string());

  const BridgeResult start = api.call("start_flash", json::array());
  EXPECT_TRUE(start.ok && start.value.is_null());
  EXPECT_TRUE(flash.is_flashing());
  const BridgeResult stop = api.call("stop_flash", json::array());
  EXPECT_TRUE(stop.ok && stop.value.is_null());
  EXPECT_FALSE(flash.is_flashing());
}

TEST_F(ApiTest, ConcurrentSavesLoseNothingAndTheFileIsAlwaysWhole) {
  constexpr int SAVES = 150;
  // One writer per key, each writing rising numbers: a save that undid the other's change
  // would show as a number going back. Each reader sample also has to be a whole object.
  std::atomic<bool> writing{true};
  std::atomic<int> broken_reads{0};
  std::atomic<int> numbers_going_back{0};
  std::thread reader([&] {
    long last_host = -1;
    long last_list = -1;
    while (writing) {
      // Parsing without exceptions: a file caught half-written is discarded and counted as a
      // broken read.
      const json read = json::parse(read_text(path), nullptr, false);
      if (read.is_discarded() || !read.is_object()) {
        ++broken_reads;
        continue;
      }
      const std::string host = read.value("host", "");
      // Hosts "h<i>" give i, and the starting host gives -1.
      const long host_number = host.starts_with("h") ? std::stol(host.substr(1)) : -1;
      const long list_number = read["quick_list"].is_array() && !read["quick_list"].empty() &&
                                       read["quick_list"][0].is_number()
                                   ? read["quick_list"][0].get<long>()
                                   : -1;
      // A number falling back means that one save wrote from a stale copy and undid the other
      // writer's change.
      if (host_number < last_host || list_number < last_list) ++numbers_going_back;
      last_host = std::max(last_host, host_number);
      last_list = std::max(last_list, list_number);
    }
  });
  std::thread lists([&] {
    for (int i = 0; i < SAVES; ++i) api.call("saveQuickList", json::array({json::array({i})}));
  });
  std::thread hosts([&] {
    for (int i = 0; i < SAVES; ++i) api.call("saveHostPort", json::array({"h" + std::to_string(i), "", "http"}));
  });
  std::thread other_reader([&] {
    for (int i = 0; i < SAVES; ++i) EXPECT_TRUE(api.call("getLocalConfig", json::array()).value.is_object());
  });
  lists.join();
  hosts.join();
  other_reader.join();
  // The raw-file reader runs until every writer and the other reader have finished.
  writing = false;
  reader.join();

  EXPECT_EQ(broken_reads, 0);
  EXPECT_EQ(numbers_going_back, 0);
  const json saved = load_config(path);
  // Each writer's last value must survive, and so must the untouched theme key.
  EXPECT_EQ(saved["quick_list"], json::array({SAVES - 1}));
  EXPECT_EQ(saved["host"], "h" + std::to_string(SAVES - 1));
  EXPECT_EQ(saved["theme"], "dark");
  EXPECT_EQ(settings.current()->config["host"], saved["host"]) << "the served address is the one in the file";
}

}  // namespace
}  // namespace korvane
