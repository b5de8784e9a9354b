#pragma once
// Agent accounts, their login tokens and their profile (nickname, avatar).

#include "database.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace korvane::server {

struct Account {
  std::int64_t id = 0;
  std::string username;
  std::string password_hash;
  bool is_demo = false;
};

struct Profile {
  std::string nick;
  // Path below the uploads folder, empty when none is set.
  std::string avatar;
};

class Accounts {
public:
  Accounts(Database &db, std::chrono::seconds token_ttl) : db_(db), token_ttl_(token_ttl) {}

  std::optional<Account> find(const std::string &username);

  std::string issue_token(std::int64_t account_id);
  // The account of a token that exists and has not expired.
  std::optional<Account> by_token(const std::string &token);

  Profile profile(std::int64_t account_id);
  void set_nick(std::int64_t account_id, const std::string &nick);
  // Returns the avatar path it replaces, so the caller can delete that file.
  std::string replace_avatar(std::int64_t account_id, const std::string &avatar);

private:
  Database &db_;
  std::chrono::seconds token_ttl_;
};

}  // namespace korvane::server
