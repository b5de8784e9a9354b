/*
 * Checks that initialise_host, run from a folder holding only a config.json, builds its state from
 * that folder: both paths, normalised settings with the derived API base, an unbound page server,
 * and the fallback and dimmed tray icons.
 */
#include "host_state.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace korvane {
namespace {

// An unpackaged run: everything comes from the working folder.
TEST(InitialiseHost, PreparesStateFromTheWorkingFolder) {
  testing_support::TempFolder folder;
  testing_support::write_text(folder.file("config.json"), R"({"host": "10.0.0.5", "port": 8443, "scheme": "HTTPS"})");
  const auto previous = std::filesystem::current_path();
  // The working folder is switched only around initialise_host and restored right after it.
  std::filesystem::current_path(folder.path());
  const auto state = initialise_host();
  std::filesystem::current_path(previous);

  EXPECT_EQ(state->real_icon, folder.file("logo.ico"));
  EXPECT_EQ(state->config_path, folder.file("config.json"));
  const auto current = state->settings->current();
  // Scheme comes back lower-cased and an empty quick_list is appended after the given keys.
  EXPECT_EQ(current->config.dump(), R"({"host":"10.0.0.5","port":8443,"scheme":"https","quick_list":[]})");
  EXPECT_EQ(current->api_base, "https://10.0.0.5:8443");
  ASSERT_NE(state->page_server, nullptr);
  // A port of -1 means nothing is bound yet.
  EXPECT_EQ(state->page_server->port(), -1) << "binding is the start-up sequence's job";
  EXPECT_EQ(state->global_icon.pixels, fallback_icon().pixels) << "no logo.ico in the folder";
  EXPECT_EQ(state->flash_icon.pixels, get_dimmed_icon(fallback_icon()).pixels);
}

}  // namespace
}  // namespace korvane
