#include "view_settings.h"

#include <string_view>

namespace korvane {
namespace {

// WebKit slows the timers of a hidden page to whole seconds, which would stretch the
// page's 2000 ms session refresh while the window sits in the tray. WebKitSettings has
// no property for it; the feature list does.
void keep_timers_running_while_hidden(WebKitSettings* settings) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  const gsize count = webkit_feature_list_get_length(features);
  for (gsize i = 0; i < count; ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (std::string_view(webkit_feature_get_identifier(feature)) == "HiddenPageDOMTimerThrottling") {
      webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
  }
  webkit_feature_list_unref(features);
}

} // namespace

void apply_view_settings(WebKitSettings* settings) {
  keep_timers_running_while_hidden(settings);
  // Software rendering needs about 200 MB less than the accelerated path for the same page,
  // and a list of plain rows gains nothing from the GPU.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
#ifdef KORVANE_TEST_AUTOMATION
  // Tests read the page's console on the program's output.
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
#endif
}

} // namespace korvane
