#pragma once
// --simulate: seeded players write now and then through the game's own door,
// so a demo shows new-message alerts.

#include "chat_store.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace korvane::server {

class PlayerSimulator {
public:
  PlayerSimulator(ChatStore &chat, std::vector<std::string> players, double every_seconds);
  ~PlayerSimulator();
  PlayerSimulator(const PlayerSimulator &) = delete;
  PlayerSimulator &operator=(const PlayerSimulator &) = delete;

private:
  void run();

  ChatStore &chat_;
  std::vector<std::string> players_;
  double every_seconds_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace korvane::server
