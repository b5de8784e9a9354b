#include "host_state.h"

#include "settings_paths.h"

namespace korvane {

std::unique_ptr<HostState> initialise_host() {
  auto state = std::make_unique<HostState>();
  state->real_icon = resource_path(ICON_PATH);
  state->config_path = get_config_file_path();
  // The one read of config.json that feeds the page server until the next address save.
  state->settings = std::make_unique<CurrentSettings>(make_snapshot(load_config(state->config_path)));
  state->page_server = std::make_unique<PageServer>(*state->settings);
  state->global_icon = load_icon(state->real_icon);
  state->flash_icon = get_dimmed_icon(state->global_icon);
  return state;
}

}  // namespace korvane
