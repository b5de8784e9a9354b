#pragma once
// config.json: reading with defaults, writing in its fixed format, atomically.
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace korvane {

using Settings = nlohmann::ordered_json;

// host "", port "", quick_list [], scheme "http", in that order.
Settings default_settings();

// Never fails: any problem (no file, not JSON, not an object) gives default_settings().
Settings load_config(const std::string& path);

// The exact file text: 2-space indent, keys in their order, UTF-8 as itself, no final newline.
std::string format_config(const Settings& settings);

// Writes through a temporary file in the same folder and a rename, so a failed write leaves
// the previous content. Never fails outward.
void save_config(const std::string& path, const Settings& settings);

// Held for every read-change-write of config.json within this process.
std::mutex& config_mutex();

}  // namespace korvane
