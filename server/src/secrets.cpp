/*
 * Thin wrappers over libsodium, and init_secrets must succeed before the others are used. Password
 * hashes are libsodium's self-describing strings, so verification needs only the stored text.
 * Tokens come from libsodium's random source, and the comparison does not stop early at the first
 * differing byte.
 */
#include "secrets.h"

#include <sodium.h>

#include <stdexcept>

namespace korvane::server {

void init_secrets() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to initialise");
}

std::string hash_password(std::string_view password) {
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw std::runtime_error("password hashing ran out of memory");
  // crypto_pwhash_str writes a NUL-terminated string into out, so the array converts directly to
  // std::string.
  return out;
}

bool verify_password(std::string_view password, const std::string &hash) {
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string random_token() {
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  char hex[sizeof bytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return hex;
}

bool equal_in_constant_time(std::string_view a, std::string_view b) {
  // Inputs of different length, and two empty inputs, return false before any bytes are compared.
  if (a.size() != b.size() || a.empty()) return false;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace korvane::server
