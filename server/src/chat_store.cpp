/*
 * Stores players, their one session each and their messages, and shapes the JSON that the HTTP
 * layer returns. The session is the players row itself. listed shows or hides it, unread_num
 * counts player messages not yet read, status 0 means blocked, and online and last_seen track
 * presence. Every method holds the database lock for its whole run. Methods that write several
 * statements wrap them in a Transaction, so an early return or a throw stores nothing.
 */
#include "chat_store.h"

#include "time_text.h"

#include <algorithm>
#include <cstdint>

namespace korvane::server {

json ChatStore::session_list() {
  auto lock = db_.lock();
  // player_id breaks ties between equal last_time values, so the order is the same on every call.
  auto st = db_.prepare(
      "SELECT player_id, unread_num, status, last_time, last_seen, online, level, server, pay, ip, ip_area "
      "FROM players WHERE listed = 1 ORDER BY last_time DESC, player_id");
  json list = json::array();
  while (st.step()) {
    list.push_back(json{{"player_id", st.text(0)},
                        {"unread_num", st.integer(1)},
                        {"status", st.integer(2)},
                        {"last_time", st.text(3)},
                        {"last_seen", st.text(4)},
                        {"online", st.integer(5) != 0},
                        {"level", st.integer(6)},
                        {"server", st.text(7)},
                        {"pay", st.integer(8)},
                        {"ip", st.text(9)},
                        {"ip_area", st.text(10)}});
  }
  return list;
}

json ChatStore::message_page(const std::string &player_id, const MessagePage &page) {
  auto lock = db_.lock();
  json data = json::array();
  auto add_row = [&](const Statement &st) {
    data.push_back(json{{"id", st.integer(0)},
                        {"player_id", player_id},
                        {"content", st.text(1)},
                        {"create_time", st.text(2)},
                        {"sender_type", st.integer(3)}});
  };
  // after_id pages forward: the `limit` messages just newer than the anchor, already in ascending
  // order.
  if (page.after_id) {
    auto st = db_.prepare(
        "SELECT id, content, create_time, sender_type FROM messages WHERE player_id = ? AND id > ? "
        "ORDER BY id ASC LIMIT ?");
    st.bind(1, player_id).bind(2, *page.after_id).bind(3, page.limit);
    while (st.step()) add_row(st);
  } else {
    // The newest `limit` below the anchor, read newest first and turned round.
    auto st = db_.prepare(
        "SELECT id, content, create_time, sender_type FROM messages WHERE player_id = ? AND id < ? "
        "ORDER BY id DESC LIMIT ?");
    // With no anchor, INT64_MAX as the bound returns the newest messages.
    st.bind(1, player_id).bind(2, page.before_id.value_or(INT64_MAX)).bind(3, page.limit);
    while (st.step()) add_row(st);
    std::reverse(data.begin(), data.end());
  }
  // has_more: anything older than the page; for an empty page, older than where it would start.
  std::int64_t oldest = INT64_MAX;
  // A page holding ids 41 to 100 checks for any id below 41. An empty page after id 100 checks
  // below 101, that is, whether any message exists at or before the anchor. The INT64_MAX guard
  // keeps the +1 from overflowing.
  if (!data.empty()) {
    oldest = data.front()["id"].get<std::int64_t>();
  } else if (page.after_id) {
    oldest = *page.after_id == INT64_MAX ? INT64_MAX : *page.after_id + 1;
  } else if (page.before_id) {
    oldest = *page.before_id;
  }
  // The lock is still held, so has_more describes the same state the page was read from.
  auto older = db_.prepare("SELECT EXISTS(SELECT 1 FROM messages WHERE player_id = ? AND id < ?)");
  older.bind(1, player_id).bind(2, oldest);
  older.step();
  return json{{"data", std::move(data)}, {"has_more", older.integer(0) != 0}};
}

bool ChatStore::player_exists(const std::string &player_id) {
  auto lock = db_.lock();
  auto st = db_.prepare("SELECT 1 FROM players WHERE player_id = ?");
  st.bind(1, player_id);
  return st.step();
}

std::optional<std::int64_t> ChatStore::add_agent_message(const std::string &player_id,
                                                         const std::string &content) {
  auto lock = db_.lock();
  Transaction tx(db_);
  std::string now = now_text();
  db_.prepare("UPDATE players SET listed = 1, last_time = ? WHERE player_id = ?").bind(1, now).bind(2, player_id).run();
  // changes() is 0 only when no players row matched. An unknown player therefore gets nullopt, and
  // the transaction rolls back. Agent messages never create players and never count as unread.
  if (db_.changes() == 0) return std::nullopt;
  db_.prepare("INSERT INTO messages(player_id, sender_type, content, create_time) VALUES(?,?,?,?)")
      .bind(1, player_id)
      .bind(2, static_cast<int>(Sender::agent))
      .bind(3, content)
      .bind(4, now)
      .run();
  auto id = db_.last_insert_id();
  tx.commit();
  return id;
}

PlayerWriteResult ChatStore::add_player_message(const std::string &player_id, const std::string &content) {
  auto lock = db_.lock();
  Transaction tx(db_);
  auto st = db_.prepare("SELECT status FROM players WHERE player_id = ?");
  st.bind(1, player_id);
  // A row with status 0 refuses the message. An unknown player has no row, so step() returns false
  // and the code goes on to create the player.
  if (st.step() && st.integer(0) == 0) return PlayerWriteResult::blocked;
  std::string now = now_text();
  // INSERT OR IGNORE leaves an existing player untouched and creates a new one with column
  // defaults, so the UPDATE below finds a row.
  db_.prepare("INSERT OR IGNORE INTO players(player_id) VALUES(?)").bind(1, player_id).run();
  db_.prepare(
         "UPDATE players SET listed = 1, unread_num = unread_num + 1, online = 1, last_seen = ?, last_time = ? "
         "WHERE player_id = ?")
      .bind(1, now)
      .bind(2, now)
      .bind(3, player_id)
      .run();
  db_.prepare("INSERT INTO messages(player_id, sender_type, content, create_time) VALUES(?,?,?,?)")
      .bind(1, player_id)
      .bind(2, static_cast<int>(Sender::player))
      .bind(3, content)
      .bind(4, now)
      .run();
  tx.commit();
  return PlayerWriteResult::stored;
}

bool ChatStore::update_player(const char *sql, const std::string &player_id) {
  auto lock = db_.lock();
  db_.prepare(sql).bind(1, player_id).run();
  // For these single-row updates, changes() counts the matched row even when the values stay the
  // same. It therefore reports whether the player exists.
  return db_.changes() > 0;
}

bool ChatStore::mark_read(const std::string &player_id) {
  return update_player("UPDATE players SET unread_num = 0 WHERE player_id = ?", player_id);
}

bool ChatStore::delete_session(const std::string &player_id) {
  // Only hides the session and clears its unread count. The messages stay, and the next message
  // from either side lists the session again.
  return update_player("UPDATE players SET listed = 0, unread_num = 0 WHERE player_id = ?", player_id);
}

bool ChatStore::clear_messages(const std::string &player_id) {
  auto lock = db_.lock();
  Transaction tx(db_);
  // Existence is checked separately because a known player with no messages would make DELETE
  // report 0 changes.
  auto st = db_.prepare("SELECT 1 FROM players WHERE player_id = ?");
  st.bind(1, player_id);
  if (!st.step()) return false;
  db_.prepare("DELETE FROM messages WHERE player_id = ?").bind(1, player_id).run();
  db_.prepare("UPDATE players SET unread_num = 0 WHERE player_id = ?").bind(1, player_id).run();
  tx.commit();
  return true;
}

bool ChatStore::set_blocked(const std::string &player_id, bool blocked) {
  // status 0 is the blocked state that add_player_message refuses; 1 lets messages through again.
  return update_player(blocked ? "UPDATE players SET status = 0 WHERE player_id = ?"
                               : "UPDATE players SET status = 1 WHERE player_id = ?",
                       player_id);
}

bool ChatStore::set_online(const std::string &player_id, bool online) {
  auto lock = db_.lock();
  db_.prepare(online ? "UPDATE players SET online = 1, last_seen = ? WHERE player_id = ?"
                     : "UPDATE players SET online = 0, last_seen = ? WHERE player_id = ?")
      .bind(1, now_text())
      .bind(2, player_id)
      .run();
  return db_.changes() > 0;
}

}  // namespace korvane::server
