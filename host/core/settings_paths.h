#pragma once
// Where the host finds its resources (logo.ico, msg.wav) and its settings file (config.json).
#include <filesystem>
#include <string>
#include <string_view>

namespace korvane {

// The two folders the host reads from. A packaged build (the folder made by `cmake --install`:
// PREFIX/bin/korvane-workbench beside PREFIX/share/korvane) keeps config.json beside the
// executable and its resources in share/korvane; any other run uses the working directory for both.
struct PathRoots {
  std::filesystem::path resource_dir;
  std::filesystem::path config_dir;
};

// Pure rule behind the two functions below; `exe` is the executable's absolute path.
PathRoots path_roots_for(const std::filesystem::path& exe, const std::filesystem::path& cwd);

// Absolute path of `file_name` in the resource folder, worked out afresh at every call.
std::string resource_path(std::string_view file_name);

// Absolute path of config.json.
std::string get_config_file_path();

}  // namespace korvane
