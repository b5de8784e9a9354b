/*
 * Turns the program's argument list into an Options value or an error message, and usage_text
 * gives the matching help text. parse_options walks the list once. Flags that take a value read
 * the next argument through the value lambda, which moves the shared index forward. The first bad
 * or unknown argument ends the walk, and the arguments after it are never examined.
 */
#include "options.h"

#include <charconv>

namespace korvane::server {

ParsedOptions parse_options(const std::vector<std::string> &args) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string &arg = args[i];
    // Moves i onto the consumed argument, so the loop's own increment lands on the argument after
    // it. At the end of the list it returns false and leaves out unchanged.
    auto value = [&](std::string &out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string text;
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--simulate") {
      o.simulate = true;
    } else if (arg == "--host") {
      if (!value(o.host) || o.host.empty()) return {std::nullopt, "--host needs an address"};
    } else if (arg == "--data") {
      if (!value(o.data_dir) || o.data_dir.empty()) return {std::nullopt, "--data needs a folder"};
    } else if (arg == "--port") {
      if (!value(text)) return {std::nullopt, "--port needs a number"};
      int port = -1;
      // The whole text must be a number: "80x" stops at 'x', so end falls short, and "-1" parses
      // but fails the range check. A value of 0 is kept and means any free port.
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
      if (ec != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535)
        return {std::nullopt, "--port must be 0 to 65535"};
      o.port = port;
    } else {
      return {std::nullopt, "unknown option " + arg};
    }
  }
  // A repeated flag overwrites its earlier value. --help does not end the walk, so an unknown
  // option after it still fails.
  return {o, ""};
}

std::string usage_text() {
  return "Usage: korvane-demo-server [options]\n"
         "A demo service server for the Korvane workbench, on SQLite.\n"
         "\n"
         "  --host ADDR   address to listen on (default 127.0.0.1)\n"
         "  --port N      port to listen on (default 8090; 0 picks a free one)\n"
         "  --data DIR    database, settings.json and uploads (default ./korvane-demo-data)\n"
         "  --simulate    seeded players write now and then, so the workbench shows alerts\n"
         "  --help        show this text\n"
         "\n"
         "Demo accounts: demo / demo123 (demo account), agent / agent123.\n"
         "Prints \"listening on http://HOST:PORT\" once it accepts requests.\n";
}

}  // namespace korvane::server
