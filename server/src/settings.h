#pragma once
// settings.json in the data folder: the game key and the limits an operator may tune.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace korvane::server {

struct SettingsError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Settings {
  std::string game_key;
  // Base of the picture addresses the server hands out; empty: the address it listens on.
  std::string public_base;
  std::int64_t token_ttl_seconds = 12 * 60 * 60;
  std::int64_t login_interval_ms = 1000;
  double reply_per_second = 5;
  double reply_burst = 10;
  std::int64_t reply_max_chars = 2000;
  std::int64_t nick_max_chars = 32;
  std::int64_t json_max_bytes = 64 * 1024;
  std::int64_t upload_max_bytes = 10 * 1024 * 1024;
  // Largest picture accepted, in pixels, so a small file cannot ask for gigabytes when decoded.
  std::int64_t picture_max_pixels = 40'000'000;
  double simulate_every_seconds = 8;
};

// Reads the file, filling in defaults and a random game key; writes it back
// when something was added. Throws SettingsError on unreadable or ill-typed files.
Settings load_or_create_settings(const std::filesystem::path &file);

}  // namespace korvane::server
