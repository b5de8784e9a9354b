/*
 * Tests load_config, format_config, save_config and default_settings against real files in a
 * temporary folder. They cover the fallback to defaults, the normalization applied on reading and
 * the exact text layout with its key order. They also check the handling of invalid UTF-8, a write
 * that fails part way, and a save into a folder that does not exist.
 */
#include "config_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include "temp_folder.h"

namespace korvane {
namespace {

using testing_support::read_text;
using testing_support::TempFolder;
using testing_support::write_text;

// The exact default text: two-space indent, no trailing newline, keys in this order.
const char* const DEFAULT_FILE = "{\n  \"host\": \"\",\n  \"port\": \"\",\n  \"quick_list\": [],\n  \"scheme\": \"http\"\n}";

class ConfigStoreTest : public ::testing::Test {
 protected:
  TempFolder folder;
  std::string path = folder.file("config.json");
};

TEST_F(ConfigStoreTest, UnreadableFilesGiveTheDefaults) {
  // Any content that is not a JSON object, including invalid UTF-8 and an empty file, gives the
  // defaults and leaves the file as it was.
  const std::pair<const char*, const char*> cases[] = {
      {"array", "[1, 2]"},
      {"number", "42"},
      {"text", "\"host\""},
      {"null", "null"},
      {"not JSON", "host=10.0.0.5"},
      {"truncated object", "{\"host\": \"10.0.0.5\""},
      {"not UTF-8", "{\"host\": \"\xff\xfe\"}"},
      {"empty file", ""},
  };
  for (const auto& [name, text] : cases) {
    write_text(path, text);
    EXPECT_EQ(load_config(path).dump(), default_settings().dump()) << name;
    EXPECT_EQ(read_text(path), text) << name << ": reading must not touch the file";
  }
  std::filesystem::remove(path);
  EXPECT_EQ(load_config(path).dump(), default_settings().dump()) << "no file";
}

TEST_F(ConfigStoreTest, ReadingNormalisesSchemeAndAddsOnlyQuickList) {
  // The scheme is normalized in its own position and added at the end when missing. quick_list is
  // added only when missing, before an added scheme. Host and port are never added, and other
  // values keep their types, even an odd quick_list.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"scheme": "HTTPS"})", R"({"scheme":"https","quick_list":[]})"},
      {R"({"scheme": "ftp", "host": "h"})", R"({"scheme":"http","host":"h","quick_list":[]})"},
      {R"({"host": "h", "port": 8080})", R"({"host":"h","port":8080,"quick_list":[],"scheme":"http"})"},
      {R"({"quick_list": "odd", "x": {"y": 1}})", R"({"quick_list":"odd","x":{"y":1},"scheme":"http"})"},
      {R"({"port": null, "host": 5, "scheme": null})", R"({"port":null,"host":5,"scheme":"http","quick_list":[]})"},
  };
  for (const auto& [file, expected] : cases) {
    write_text(path, file);
    const Settings loaded = load_config(path);
    // Compared as text: the key order is part of the result.
    EXPECT_EQ(loaded.dump(), Settings::parse(expected).dump()) << file;
  }
}

TEST_F(ConfigStoreTest, FileFormatIsExact) {
  EXPECT_EQ(format_config(default_settings()), DEFAULT_FILE);

  Settings settings = default_settings();
  settings["port"] = 8080;
  settings["quick_list"] = Settings::array({{{"id", 1}, {"text", "您好，请问有什么可以帮您？"}}});
  settings["extra"] = {{"flag", true}, {"none", nullptr}, {"empty", Settings::object()}};
  // Nesting adds two spaces per level, an empty object prints as {}, non-ASCII text is written as
  // is, and extra keys follow in insertion order.
  EXPECT_EQ(format_config(settings),
            "{\n"
            "  \"host\": \"\",\n"
            "  \"port\": 8080,\n"
            "  \"quick_list\": [\n"
            "    {\n"
            "      \"id\": 1,\n"
            "      \"text\": \"您好，请问有什么可以帮您？\"\n"
            "    }\n"
            "  ],\n"
            "  \"scheme\": \"http\",\n"
            "  \"extra\": {\n"
            "    \"flag\": true,\n"
            "    \"none\": null,\n"
            "    \"empty\": {}\n"
            "  }\n"
            "}");
}

TEST_F(ConfigStoreTest, SaveThenLoadKeepsUnknownKeysAndOrder) {
  // Unknown keys keep their places through a load and save, and a new key goes last.
  write_text(path, R"({"zeta": 1, "host": "h", "alpha": ["x"], "quick_list": [], "scheme": "https"})");
  Settings settings = load_config(path);
  settings["quick_list"] = Settings::array({"回复"});
  settings["added"] = "last";
  save_config(path, settings);
  EXPECT_EQ(read_text(path),
            "{\n  \"zeta\": 1,\n  \"host\": \"h\",\n  \"alpha\": [\n    \"x\"\n  ],\n  \"quick_list\": [\n"
            "    \"回复\"\n  ],\n  \"scheme\": \"https\",\n  \"added\": \"last\"\n}");
}

TEST_F(ConfigStoreTest, InvalidUtf8InAValueDoesNotStopTheSave) {
  Settings settings = default_settings();
  settings["host"] = std::string("bad\xff") + "host";
  save_config(path, settings);
  const Settings saved = load_config(path);
  // The invalid byte comes back as U+FFFD instead of stopping the save.
  EXPECT_EQ(saved["host"], "bad\uFFFDhost");
}

std::vector<std::string> folder_entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

TEST_F(ConfigStoreTest, FailedWriteLeavesThePreviousContent) {
  write_text(path, DEFAULT_FILE);
  Settings big = default_settings();
  // The 64 KiB entry is far past the 1024-byte limit set below.
  big["quick_list"] = Settings::array({std::string(64 * 1024, 'x')});

  // A file size limit makes the write fail part way, as a full disk would.
  const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit{};
  ::getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  small.rlim_cur = 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  save_config(path, big);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::signal(SIGXFSZ, old_handler);

  // The old content is intact and no other file is left in the folder.
  EXPECT_EQ(read_text(path), DEFAULT_FILE);
  EXPECT_EQ(folder_entries(folder.path()), std::vector<std::string>{"config.json"}) << "no temporary file left";

  // The same save without the limit works, so the failure came from the limit.
  save_config(path, big);
  EXPECT_EQ(load_config(path)["quick_list"], big["quick_list"]) << "the same save succeeds without the limit";
}

TEST_F(ConfigStoreTest, SaveIntoAMissingFolderIsIgnored) {
  // A missing parent folder neither throws nor gets created.
  EXPECT_NO_THROW(save_config(folder.file("missing/config.json"), default_settings()));
  EXPECT_FALSE(std::filesystem::exists(folder.file("missing")));
}

}  // namespace
}  // namespace korvane
