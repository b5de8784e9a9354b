#pragma once
// Everything the request handlers share; built once before the server listens.

#include "accounts.h"
#include "chat_store.h"
#include "rate_limits.h"
#include "settings.h"
#include "upload_files.h"

#include <string>

namespace korvane::server {

struct ServerContext {
  ServerContext(const Settings &settings, std::string public_base, Database &db, UploadsFolder uploads)
      : settings(settings),
        public_base(std::move(public_base)),
        accounts(db, std::chrono::seconds(settings.token_ttl_seconds)),
        chat(db),
        uploads(std::move(uploads)),
        login_limiter(std::chrono::milliseconds(settings.login_interval_ms)),
        reply_limiter(settings.reply_per_second, settings.reply_burst) {}

  Settings settings;
  // Base of every picture address handed out, without a trailing "/".
  std::string public_base;
  Accounts accounts;
  ChatStore chat;
  UploadsFolder uploads;
  IntervalLimiter login_limiter;
  TokenBucketLimiter reply_limiter;
  // Checked against when the account is unknown, so both refusals take as long.
  std::string decoy_password_hash;
};

}  // namespace korvane::server
