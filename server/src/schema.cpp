/*
 * Creates the SQLite tables and indexes only where they are missing, so running create_schema on
 * an existing database changes nothing. Tokens are deleted along with their account through ON
 * DELETE CASCADE. Messages are tied to players only by the player_id text, with no foreign key.
 */
#include "schema.h"

namespace korvane::server {

void create_schema(Database &db) {
  // players_by_last_time serves listed players ordered by last_time, and messages_by_player serves
  // paging by id within one player.
  db.exec(R"sql(
CREATE TABLE IF NOT EXISTS meta(
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS accounts(
  id INTEGER PRIMARY KEY,
  username TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  is_demo INTEGER NOT NULL DEFAULT 0,
  nick TEXT NOT NULL,
  avatar TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS tokens(
  token TEXT PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  expires_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS players(
  player_id TEXT PRIMARY KEY,
  level INTEGER NOT NULL DEFAULT 0,
  server TEXT NOT NULL DEFAULT '',
  pay INTEGER NOT NULL DEFAULT 0,
  ip TEXT NOT NULL DEFAULT '',
  ip_area TEXT NOT NULL DEFAULT '',
  online INTEGER NOT NULL DEFAULT 0,
  last_seen TEXT NOT NULL DEFAULT '',
  status INTEGER NOT NULL DEFAULT 1,
  listed INTEGER NOT NULL DEFAULT 1,
  unread_num INTEGER NOT NULL DEFAULT 0,
  last_time TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS players_by_last_time ON players(listed, last_time);
-- AUTOINCREMENT: ids are never reused after a history is cleared, so the page's
-- after_id anchors stay meaningful.
CREATE TABLE IF NOT EXISTS messages(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  player_id TEXT NOT NULL,
  sender_type INTEGER NOT NULL,
  content TEXT NOT NULL,
  create_time TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS messages_by_player ON messages(player_id, id);
)sql");
}

}  // namespace korvane::server
