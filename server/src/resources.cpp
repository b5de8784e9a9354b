/*
 * Finds the resource folder: the installed share folder beside the executable when its
 * seed/accounts.json exists, otherwise the compiled-in source directory.
 */
#include "resources.h"

#include <system_error>

namespace korvane::server {

namespace fs = std::filesystem;

fs::path find_resources() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    fs::path installed = exe.parent_path() / ".." / "share" / "korvane-demo-server";
    if (fs::exists(installed / "seed" / "accounts.json", ec)) return fs::weakly_canonical(installed);
  }
  return fs::path(KORVANE_SERVER_SOURCE_DIR);
}

}  // namespace korvane::server
