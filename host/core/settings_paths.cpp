#include "settings_paths.h"

#include <system_error>

namespace korvane {
namespace {

namespace fs = std::filesystem;

fs::path executable_path() {
  std::error_code error;
  fs::path exe = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : exe;
}

fs::path working_directory() {
  std::error_code error;
  fs::path cwd = fs::current_path(error);
  return error ? fs::path(".") : cwd;
}

}  // namespace

PathRoots path_roots_for(const fs::path& exe, const fs::path& cwd) {
  const fs::path exe_dir = exe.parent_path();
  const fs::path package_resources = exe_dir / ".." / "share" / "korvane";
  std::error_code error;
  // A directory test, not a test of the resource files: a package with a missing logo.ico
  // still counts as a package and gets the fallback icon.
  if (!exe.empty() && fs::is_directory(package_resources, error)) {
    return {package_resources.lexically_normal(), exe_dir};
  }
  return {cwd, cwd};
}

std::string resource_path(std::string_view file_name) {
  return (path_roots_for(executable_path(), working_directory()).resource_dir / file_name).string();
}

std::string get_config_file_path() {
  return (path_roots_for(executable_path(), working_directory()).config_dir / "config.json").string();
}

}  // namespace korvane
