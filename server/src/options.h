#pragma once
// Command line of korvane-demo-server.

#include <optional>
#include <string>
#include <vector>

namespace korvane::server {

struct Options {
  std::string host = "127.0.0.1";
  int port = 8090;  // 0: any free port
  std::string data_dir = "korvane-demo-data";
  bool simulate = false;
  bool help = false;
};

struct ParsedOptions {
  std::optional<Options> options;
  std::string error;  // set when options is empty
};

ParsedOptions parse_options(const std::vector<std::string> &args);
std::string usage_text();

}  // namespace korvane::server
