#include "config_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "address_rules.h"

namespace korvane {
namespace {

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

bool write_all(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// A name no other writer (thread or process) uses at the same time, in the target's folder,
// so the final rename never crosses file systems.
std::string temporary_name(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  return path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
}

}  // namespace

Settings default_settings() {
  Settings settings = Settings::object();
  settings["host"] = "";
  settings["port"] = "";
  settings["quick_list"] = Settings::array();
  settings["scheme"] = "http";
  return settings;
}

Settings load_config(const std::string& path) {
  try {
    const auto text = read_file(path);
    if (!text) return default_settings();
    Settings settings = Settings::parse(*text);  // rejects text that is not UTF-8
    if (!settings.is_object()) return default_settings();
    if (!settings.contains("quick_list")) settings["quick_list"] = Settings::array();
    settings["scheme"] = normalize_scheme(settings.contains("scheme") ? settings["scheme"] : Settings());
    return settings;
  } catch (...) {
    return default_settings();
  }
}

std::string format_config(const Settings& settings) {
  // Invalid UTF-8 can only come from a caller's own strings; it must not make the save fail.
  return settings.dump(2, ' ', false, Settings::error_handler_t::replace);
}

void save_config(const std::string& path, const Settings& settings) {
  try {
    const std::string text = format_config(settings);
    const std::string temporary = temporary_name(path);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const bool written = write_all(fd, text) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
      ::unlink(temporary.c_str());
    }
  } catch (...) {
    // A failed save is not reported; the file keeps its previous content.
  }
}

std::mutex& config_mutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace korvane
