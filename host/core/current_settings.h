#pragma once
// The in-memory settings `config` and the `API_BASE` built from it, always replaced together.
#include <memory>
#include <mutex>
#include <string>

#include "config_store.h"

namespace korvane {

struct SettingsSnapshot {
  Settings config;
  std::string api_base;
};

// Pairs `config` with build_api_base of its scheme, host and port.
SettingsSnapshot make_snapshot(Settings config);

// Readers take one snapshot per request and keep it: they never see an old config with a new base.
class CurrentSettings {
 public:
  explicit CurrentSettings(SettingsSnapshot initial);

  std::shared_ptr<const SettingsSnapshot> current() const;
  void replace(SettingsSnapshot next);

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const SettingsSnapshot> snapshot_;
};

}  // namespace korvane
