#pragma once
// Players, their sessions (one per player) and the messages of each conversation.

#include "database.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace korvane::server {

using json = nlohmann::ordered_json;

enum class Sender { player = 0, agent = 1 };

struct MessagePage {
  std::int64_t limit = 60;
  std::optional<std::int64_t> after_id;
  std::optional<std::int64_t> before_id;
};

enum class PlayerWriteResult { stored, blocked };

class ChatStore {
public:
  explicit ChatStore(Database &db) : db_(db) {}

  // Session records of the listed sessions, latest first.
  json session_list();
  // `data` (ids ascending) and `has_more` (older messages exist).
  json message_page(const std::string &player_id, const MessagePage &page);

  bool player_exists(const std::string &player_id);
  // An agent message; it lists the session again when it had been deleted.
  std::optional<std::int64_t> add_agent_message(const std::string &player_id, const std::string &content);
  // The game's door: creates the player and the session when new, counts the message unread.
  PlayerWriteResult add_player_message(const std::string &player_id, const std::string &content);

  // Each returns false when the player is unknown.
  bool mark_read(const std::string &player_id);
  bool delete_session(const std::string &player_id);
  bool clear_messages(const std::string &player_id);
  bool set_blocked(const std::string &player_id, bool blocked);
  bool set_online(const std::string &player_id, bool online);

private:
  bool update_player(const char *sql, const std::string &player_id);

  Database &db_;
};

}  // namespace korvane::server
