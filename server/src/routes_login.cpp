/*
 * Handles agent login. It reads username and password from the JSON body, limits attempts per
 * username, checks the password hash and returns a new token with the account's name, demo flag
 * and nick. Every credential failure gives the same 401 message, whether the account is unknown or
 * the password is wrong.
 */
#include "api_support.h"
#include "routes.h"
#include "secrets.h"

namespace korvane::server {

namespace {

// The workbench's reachability probe logs in with this; it only needs a JSON refusal.
constexpr const char *kProbeCredential = "__link_ping__";
constexpr size_t kCredentialMaxBytes = 256;
const char *const kWrongCredentials = "账号或密码错误";

std::string credential(const json &body, const char *key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_string()) throw RequestError(400, std::string("缺少文本字段 ") + key);
  std::string value = it->get<std::string>();
  // The limit is in bytes and is checked before any hashing.
  if (value.size() > kCredentialMaxBytes) throw RequestError(400, std::string("字段 ") + key + " 太长");
  return value;
}

void login(ServerContext &ctx, const httplib::Request &req, httplib::Response &res) {
  json body = json_body(req, ctx.settings.json_max_bytes);
  std::string username = credential(body, "username");
  std::string password = credential(body, "password");
  // The probe name is refused before the limiter, so probes are never throttled and add no limiter
  // entry.
  if (username == kProbeCredential) throw RequestError(401, kWrongCredentials);
  // Limited per submitted name, whether or not that account exists.
  if (!ctx.login_limiter.allow(username)) throw RequestError(429, "登录尝试太快了，请等 1 秒后再试");

  auto account = ctx.accounts.find(username);
  if (!account) {
    // An unknown name still runs one password check against a decoy hash, so it costs about the
    // same as a wrong password.
    verify_password(password, ctx.decoy_password_hash);
    throw RequestError(401, kWrongCredentials);
  }
  if (!verify_password(password, account->password_hash)) throw RequestError(401, kWrongCredentials);

  reply_ok(res, json{{"token", ctx.accounts.issue_token(account->id)},
                     {"username", account->username},
                     {"demo", account->is_demo},
                     {"nick", ctx.accounts.profile(account->id).nick}});
}

}  // namespace

void install_login_routes(httplib::Server &server, ServerContext &ctx) {
  server.Post("/api/cs/login",
              guarded([&ctx](const httplib::Request &req, httplib::Response &res) { login(ctx, req, res); }));
}

}  // namespace korvane::server
