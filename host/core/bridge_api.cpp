/*
 * Api connects the page's operations to config.json, the shared current settings, the flash loop
 * and desktop signals. call() accepts args as a JSON array or null, picks the operation by name,
 * converts the arguments, and wraps the outcome in a BridgeResult, turning exceptions into
 * refusals. saveQuickList and saveHostPort each reload, change and save config.json while holding
 * config_mutex, so neither loses a key the other wrote.
 */
#include "bridge_api.h"

#include "address_rules.h"
#include "host_state.h"
#include "settings_paths.h"

namespace korvane {
namespace {

using json = nlohmann::ordered_json;

const json& argument(const json& args, std::size_t index) {
  static const json absent;
  // absent is a static null, so a missing index or non-array args falls through to the
  // text_argument default.
  return args.is_array() && index < args.size() ? args[index] : absent;
}

// Text arguments accept any scalar (a port box value may come as a number); arrays and
// objects are refused. Absent or null takes the default.
std::optional<std::string> text_argument(const json& value, const std::string& fallback) {
  // So the call saveHostPort ["h"] uses port "" and scheme "http".
  if (value.is_null()) return fallback;
  // Numbers and booleans pass as their text, for example true becomes "true".
  if (value.is_structured()) return std::nullopt;
  return value_text(value);
}

BridgeResult answer(json value) { return {true, std::move(value), {}}; }
BridgeResult refusal(std::string error) { return {false, nullptr, std::move(error)}; }

}  // namespace

Api::Api(std::string config_path, CurrentSettings& settings, FlashLoop& flash, DesktopSignals& signals)
    : config_path_(std::move(config_path)), settings_(settings), flash_(flash), signals_(signals) {}

Settings Api::getLocalConfig() {
  std::lock_guard lock(config_mutex());
  return load_config(config_path_);
}

bool Api::saveQuickList(const json& list) {
  std::lock_guard lock(config_mutex());
  // Reloading under the lock keeps quick_list and any other keys exactly as the last save left
  // them.
  Settings settings = load_config(config_path_);
  settings["quick_list"] = list;
  save_config(config_path_, settings);
  // Always true, because save_config reports no failure.
  return true;
}

json Api::saveHostPort(const std::string& host, const std::string& port, const std::string& scheme) {
  try {
    ParsedAddress info = parse_server_addr(host, scheme);
    // The port box counts only when the host text carried neither a scheme mark nor a port.
    if (!info.has_scheme && !info.has_port && !trim_unicode(port).empty()) {
      if (const auto box_port = parse_whole_number(port)) info.port = *box_port;
    }
    // An empty host answers EMPTY_HOST_ANSWER before anything is written.
    if (info.host.empty()) return EMPTY_HOST_ANSWER;

    Settings settings;
    {
      std::lock_guard lock(config_mutex());
      settings = load_config(config_path_);
      settings["scheme"] = info.scheme;
      settings["host"] = info.host;
      settings["port"] = info.port;
      save_config(config_path_, settings);
      // Inside the lock, so two saves make current the same one that reached the file last.
      settings_.replace(make_snapshot(settings));
    }
    return true;
  } catch (const std::exception& error) {
    // The error becomes the answer's value, so call() still reports ok=true, carrying this text
    // instead of true.
    return error.what();
  } catch (...) {
    return "unknown error";
  }
}

void Api::start_flash() { flash_.start(); }

void Api::stop_flash() { flash_.stop(); }

void Api::set_window_title(const std::string& title) { signals_.set_window_title(title); }

void Api::play_msg_sound() { signals_.play_sound(resource_path(SOUND_FILE)); }

BridgeResult Api::call(const std::string& op, const json& args) noexcept {
  try {
    // Null args count as no arguments. An object or a scalar is refused.
    if (!args.is_null() && !args.is_array()) return refusal(op + ": arguments must be a JSON array");
    if (op == "getLocalConfig") return answer(getLocalConfig());
    if (op == "saveQuickList") return answer(saveQuickList(argument(args, 0)));
    if (op == "saveHostPort") {
      const auto host = text_argument(argument(args, 0), "");
      const auto port = text_argument(argument(args, 1), "");
      const auto scheme = text_argument(argument(args, 2), "http");
      if (!host || !port || !scheme) return refusal("saveHostPort: host, port and scheme must be text");
      return answer(saveHostPort(*host, *port, *scheme));
    }
    if (op == "start_flash") {
      start_flash();
      return answer(nullptr);
    }
    if (op == "stop_flash") {
      stop_flash();
      return answer(nullptr);
    }
    if (op == "set_window_title") {
      // Answers nothing in every case; a title that is not text changes nothing.
      const json& title = argument(args, 0);
      // A number becomes its decimal text, for example 42 becomes "42".
      if (title.is_string() || title.is_number()) set_window_title(value_text(title));
      return answer(nullptr);
    }
    if (op == "play_msg_sound") {
      play_msg_sound();
      return answer(nullptr);
    }
    return refusal("unknown operation: " + op);
  } catch (const std::exception& error) {
    return refusal(op + ": " + error.what());
  } catch (...) {
    return refusal(op + ": unknown error");
  }
}

}  // namespace korvane
