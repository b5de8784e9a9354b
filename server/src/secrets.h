#pragma once
// Password hashing, random tokens and constant-time comparison (libsodium).

#include <string>
#include <string_view>

namespace korvane::server {

// Throws when libsodium cannot start; call once before any thread exists.
void init_secrets();

// Salted, slow hash (Argon2id) in libsodium's self-describing text form.
std::string hash_password(std::string_view password);
bool verify_password(std::string_view password, const std::string &hash);

// 32 random bytes as 64 hex digits.
std::string random_token();

bool equal_in_constant_time(std::string_view a, std::string_view b);

}  // namespace korvane::server
