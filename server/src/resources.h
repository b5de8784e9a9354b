#pragma once

#include <filesystem>

namespace korvane::server {

// Folder with seed/ and emoji/: <exe dir>/../share/korvane-demo-server when
// installed, else the source tree the program was built from.
std::filesystem::path find_resources();

}  // namespace korvane::server
