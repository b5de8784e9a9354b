/*
 * Loads settings.json and fills each missing key with its default, both in the returned Settings
 * and in the JSON document. The file is rewritten only when something was added, so operator
 * values and unrecognised keys are kept. A missing or empty game key is replaced by a fresh random
 * token. Writes go to a .tmp file, which is made owner-only and then renamed over the original.
 */
#include "settings.h"

#include "secrets.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace korvane::server {

using json = nlohmann::ordered_json;

namespace {

// Parsing does not throw; both syntax errors and a root that is not an object become
// SettingsError.
json read_json_file(const std::filesystem::path &file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw SettingsError("cannot read " + file.string());
  std::stringstream text;
  text << in.rdbuf();
  json doc = json::parse(text.str(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) throw SettingsError(file.string() + " is not a JSON object");
  return doc;
}

void write_json_file(const std::filesystem::path &file, const json &doc) {
  auto tmp = file;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << doc.dump(2) << '\n';
    if (!out) throw SettingsError("cannot write " + tmp.string());
  }
  // It holds the game key.
  std::filesystem::permissions(tmp, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // Only a fully written and flushed file replaces the original.
  std::filesystem::rename(tmp, file);
}

// Takes `key` into `value` when present (it must then be a number of the right kind),
// otherwise stores the default into the document.
template <class T>
bool take_number(json &doc, const char *key, T &value, T lowest) {
  // Returns true only when the default was written into the document, which is what marks the file
  // for rewriting.
  auto it = doc.find(key);
  if (it == doc.end()) {
    doc[key] = value;
    return true;
  }
  // Integer settings reject 1.5 and also 2.0 written as a float, while double settings accept
  // integers. Values below lowest fail too, so reply_burst 0.5 is refused.
  bool ok = std::is_integral_v<T> ? it->is_number_integer() : it->is_number();
  if (!ok || it->get<T>() < lowest)
    throw SettingsError(std::string("settings: \"") + key + "\" must be a number of at least " +
                        std::to_string(lowest));
  value = it->get<T>();
  return false;
}

bool take_text(json &doc, const char *key, std::string &value) {
  auto it = doc.find(key);
  if (it == doc.end()) {
    doc[key] = value;
    return true;
  }
  if (!it->is_string()) throw SettingsError(std::string("settings: \"") + key + "\" must be text");
  value = it->get<std::string>();
  return false;
}

}  // namespace

Settings load_or_create_settings(const std::filesystem::path &file) {
  json doc = std::filesystem::exists(file) ? read_json_file(file) : json::object();
  Settings s;
  bool changed = false;
  changed |= take_text(doc, "game_key", s.game_key);
  // An empty game_key in the file counts as missing, so the returned key is never empty.
  if (s.game_key.empty()) {
    s.game_key = random_token();
    doc["game_key"] = s.game_key;
    changed = true;
  }
  // Trailing slashes are stripped from the returned value only, so the file keeps what was typed.
  changed |= take_text(doc, "public_base", s.public_base);
  while (!s.public_base.empty() && s.public_base.back() == '/') s.public_base.pop_back();
  // The lower bounds allow a zero login interval but demand at least one second of token life and
  // 1024 bytes for JSON bodies and uploads.
  changed |= take_number<std::int64_t>(doc, "token_ttl_seconds", s.token_ttl_seconds, 1);
  changed |= take_number<std::int64_t>(doc, "login_interval_ms", s.login_interval_ms, 0);
  changed |= take_number<double>(doc, "reply_per_second", s.reply_per_second, 0.01);
  changed |= take_number<double>(doc, "reply_burst", s.reply_burst, 1);
  changed |= take_number<std::int64_t>(doc, "reply_max_chars", s.reply_max_chars, 1);
  changed |= take_number<std::int64_t>(doc, "nick_max_chars", s.nick_max_chars, 1);
  changed |= take_number<std::int64_t>(doc, "json_max_bytes", s.json_max_bytes, 1024);
  changed |= take_number<std::int64_t>(doc, "upload_max_bytes", s.upload_max_bytes, 1024);
  changed |= take_number<std::int64_t>(doc, "picture_max_pixels", s.picture_max_pixels, 1);
  changed |= take_number<double>(doc, "simulate_every_seconds", s.simulate_every_seconds, 0.1);
  if (changed) write_json_file(file, doc);
  return s;
}

}  // namespace korvane::server
