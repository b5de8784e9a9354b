#pragma once
// The seven operations the page reaches through window.hostApi.
#include <string>

#include <nlohmann/json.hpp>

#include "config_store.h"
#include "current_settings.h"
#include "desktop_signals.h"
#include "flash_loop.h"

namespace korvane {

// ok: resolve the page's promise with `value` (null means "nothing").
// not ok: reject it with an Error whose message is `error`.
struct BridgeResult {
  bool ok = true;
  nlohmann::ordered_json value;
  std::string error;
};

inline constexpr const char* EMPTY_HOST_ANSWER = "请填写服务器IP或域名";

// Safe to use from several worker threads at once.
class Api {
 public:
  Api(std::string config_path, CurrentSettings& settings, FlashLoop& flash, DesktopSignals& signals);

  Settings getLocalConfig();
  bool saveQuickList(const nlohmann::ordered_json& list);
  // true, or a text that says what failed.
  nlohmann::ordered_json saveHostPort(const std::string& host, const std::string& port = "",
                                      const std::string& scheme = "http");
  void start_flash();
  void stop_flash();
  void set_window_title(const std::string& title);
  void play_msg_sound();

  // `args` is the JSON array of the page's arguments in order. Never throws: an unknown
  // operation or an argument of the wrong type gives ok=false.
  BridgeResult call(const std::string& op, const nlohmann::ordered_json& args) noexcept;

 private:
  std::string config_path_;
  CurrentSettings& settings_;
  FlashLoop& flash_;
  DesktopSignals& signals_;
};

}  // namespace korvane
