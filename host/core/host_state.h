#pragma once
// The host's process-wide state, prepared in a fixed order before any thread exists.
#include <memory>
#include <string>

#include "current_settings.h"
#include "page_server.h"
#include "tray_images.h"

namespace korvane {

inline constexpr const char* ICON_PATH = "logo.ico";
inline constexpr const char* SOUND_FILE = "msg.wav";
inline constexpr const char* ORIGINAL_TITLE = "游戏客服工作台 - Korvane游戏客服系统";
inline constexpr const char* TRAY_NAME = "游戏客服工作台";

struct HostState {
  std::string real_icon;    // REAL_ICON
  std::string config_path;  // CONFIG_PATH
  std::unique_ptr<CurrentSettings> settings;  // config + API_BASE
  std::unique_ptr<PageServer> page_server;     // routes registered, not yet bound
  RgbaImage global_icon;    // GLOBAL_ICON
  RgbaImage flash_icon;     // FLASH_ICON
};

// REAL_ICON, CONFIG_PATH, config, API_BASE, page server routes, GLOBAL_ICON, FLASH_ICON.
// The tray menu is the platform's to build afterwards.
std::unique_ptr<HostState> initialise_host();

}  // namespace korvane
