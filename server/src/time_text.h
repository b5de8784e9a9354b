#pragma once
// Local "YYYY-MM-DD HH:MM:SS" texts: the page sorts and compares them as text.

#include <chrono>
#include <string>

namespace korvane::server {

std::string local_time_text(std::chrono::system_clock::time_point when);
inline std::string now_text() { return local_time_text(std::chrono::system_clock::now()); }

}  // namespace korvane::server
