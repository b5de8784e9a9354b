/*
 * Formats a time point as local "YYYY-MM-DD HH:MM:SS" through localtime_r, which fills the
 * caller's own std::tm.
 */
#include "time_text.h"

#include <ctime>

namespace korvane::server {

std::string local_time_text(std::chrono::system_clock::time_point when) {
  std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&t, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
  return buf;
}

}  // namespace korvane::server
