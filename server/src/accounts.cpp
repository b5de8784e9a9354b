/*
 * Stores agent accounts and their login tokens in the shared database. find looks an account up by
 * name, issue_token stores a fresh token with an expiry, and by_token turns a live token back into
 * its account. Each method takes the database lock before it prepares any statement. read_account
 * expects every account query to select id, username, password_hash and is_demo in that order.
 */
#include "accounts.h"

#include "secrets.h"

namespace korvane::server {

namespace {
std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

Account read_account(const Statement &st) {
  return Account{st.integer(0), st.text(1), st.text(2), st.integer(3) != 0};
}
}  // namespace

std::optional<Account> Accounts::find(const std::string &username) {
  auto lock = db_.lock();
  auto st = db_.prepare("SELECT id, username, password_hash, is_demo FROM accounts WHERE username = ?");
  st.bind(1, username);
  if (!st.step()) return std::nullopt;
  return read_account(st);
}

std::string Accounts::issue_token(std::int64_t account_id) {
  std::string token = random_token();
  auto now = unix_now();
  auto lock = db_.lock();
  // Expired tokens are purged each time a token is issued. With a ttl of 3600 s and now = 1000,
  // the token expires at 4600. by_token's strict > accepts it through 4599, and the first
  // issue_token at or after 4600 deletes it.
  db_.prepare("DELETE FROM tokens WHERE expires_at <= ?").bind(1, now).run();
  db_.prepare("INSERT INTO tokens(token, account_id, expires_at) VALUES(?,?,?)")
      .bind(1, token)
      .bind(2, account_id)
      .bind(3, now + token_ttl_.count())
      .run();
  return token;
}

std::optional<Account> Accounts::by_token(const std::string &token) {
  if (token.empty()) return std::nullopt;
  auto lock = db_.lock();
  auto st = db_.prepare(
      "SELECT a.id, a.username, a.password_hash, a.is_demo FROM tokens t JOIN accounts a ON a.id = t.account_id "
      "WHERE t.token = ? AND t.expires_at > ?");
  st.bind(1, token).bind(2, unix_now());
  if (!st.step()) return std::nullopt;
  return read_account(st);
}

Profile Accounts::profile(std::int64_t account_id) {
  auto lock = db_.lock();
  auto st = db_.prepare("SELECT nick, avatar FROM accounts WHERE id = ?");
  st.bind(1, account_id);
  // An unknown account id yields an empty Profile, not an error.
  if (!st.step()) return {};
  return Profile{st.text(0), st.text(1)};
}

void Accounts::set_nick(std::int64_t account_id, const std::string &nick) {
  auto lock = db_.lock();
  db_.prepare("UPDATE accounts SET nick = ? WHERE id = ?").bind(1, nick).bind(2, account_id).run();
}

std::string Accounts::replace_avatar(std::int64_t account_id, const std::string &avatar) {
  auto lock = db_.lock();
  // Reading the old path and writing the new one in a single transaction makes the returned path
  // exactly the one overwritten. For an unknown id, the update touches nothing and an empty string
  // comes back.
  Transaction tx(db_);
  auto st = db_.prepare("SELECT avatar FROM accounts WHERE id = ?");
  st.bind(1, account_id);
  std::string old = st.step() ? st.text(0) : std::string();
  db_.prepare("UPDATE accounts SET avatar = ? WHERE id = ?").bind(1, avatar).bind(2, account_id).run();
  tx.commit();
  return old;
}

}  // namespace korvane::server
