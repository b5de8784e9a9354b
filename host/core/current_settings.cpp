/*
 * Builds settings snapshots and swaps them behind a mutex-guarded shared_ptr. A reader's copy of
 * the pointer keeps its snapshot alive after replace installs another one.
 */
#include "current_settings.h"

#include "address_rules.h"

namespace korvane {

SettingsSnapshot make_snapshot(Settings config) {
  const auto field = [&](const char* key) {
    // A missing key gives null, which build_api_base reads as empty text.
    return config.is_object() && config.contains(key) ? config[key] : Settings();
  };
  std::string api_base = build_api_base(field("scheme"), field("host"), field("port"));
  return {std::move(config), std::move(api_base)};
}

CurrentSettings::CurrentSettings(SettingsSnapshot initial)
    : snapshot_(std::make_shared<const SettingsSnapshot>(std::move(initial))) {}

std::shared_ptr<const SettingsSnapshot> CurrentSettings::current() const {
  std::lock_guard lock(mutex_);
  return snapshot_;
}

void CurrentSettings::replace(SettingsSnapshot next) {
  // Allocating before taking the lock keeps the lock held only for the pointer swap.
  auto fresh = std::make_shared<const SettingsSnapshot>(std::move(next));
  std::lock_guard lock(mutex_);
  snapshot_ = std::move(fresh);
}

}  // namespace korvane
