/*
 * Runs one background thread, started in the constructor and joined in the destructor. After a
 * jittered pause it posts a random fixed line as a random listed player through ChatStore, and
 * sometimes first marks a random player offline. stopping_ is only touched under mutex_, and the
 * condition variable lets the destructor end a pause early.
 */
#include "simulator.h"

#include <array>
#include <chrono>
#include <iostream>
#include <random>

namespace korvane::server {

namespace {
constexpr std::array kLines{
    "在吗？有人吗",        "刚才充值的元宝还没到", "活动什么时候结束？",   "我被卡在地图边上出不来了",
    "能帮我查一下邮件吗", "客服你好",             "抽奖的概率是多少？", "谢谢，已经好了",
};
}

PlayerSimulator::PlayerSimulator(ChatStore &chat, std::vector<std::string> players, double every_seconds)
    : chat_(chat), players_(std::move(players)), every_seconds_(every_seconds), thread_([this] { run(); }) {}

PlayerSimulator::~PlayerSimulator() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void PlayerSimulator::run() {
  // pick's range 0 to size - 1 needs at least one player, so an empty list ends the thread at
  // once.
  if (players_.empty()) return;
  std::mt19937 random(std::random_device{}());
  std::uniform_real_distribution<double> jitter(0.5, 1.5);
  std::uniform_int_distribution<size_t> pick(0, players_.size() - 1);
  std::uniform_int_distribution<size_t> line(0, kLines.size() - 1);
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    auto pause = std::chrono::duration<double>(every_seconds_ * jitter(random));
    // True means stop was requested, false means the pause ran out. For example, every_seconds 8
    // gives pauses between 4 and 12 seconds.
    if (wake_.wait_for(lock, pause, [this] { return stopping_; })) break;
    // The lock is released during database work so the destructor can set stopping_ without
    // waiting for a message to be stored.
    lock.unlock();
    try {
      // Now and then someone leaves, so the list shows offline players coming and going.
      if (jitter(random) > 1.3) chat_.set_online(players_[pick(random)], false);
      chat_.add_player_message(players_[pick(random)], kLines[line(random)]);
    } catch (const std::exception &e) {
      std::cerr << "simulator: " << e.what() << std::endl;
    }
    lock.lock();
  }
}

}  // namespace korvane::server
