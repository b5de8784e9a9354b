/*
 * Lets an agent read and change its own nick and avatar. Every route goes through for_agent, so
 * agent is the account behind the request's token. change_avatar stores any new picture first,
 * then swaps it in through the accounts store. Afterwards it removes the file that is no longer
 * referenced: the new one if the swap throws, the old one if it succeeds.
 */
#include "api_support.h"
#include "picture_upload.h"
#include "routes.h"

namespace korvane::server {

namespace {

std::string avatar_url(ServerContext &ctx, const std::string &relative) {
  // An account without an avatar gets an empty string rather than a URL.
  return relative.empty() ? std::string() : upload_url(ctx.public_base, relative);
}

void get_profile(ServerContext &ctx, httplib::Response &res, const Account &agent) {
  Profile profile = ctx.accounts.profile(agent.id);
  reply_ok(res, json{{"nick", profile.nick}, {"avatar", avatar_url(ctx, profile.avatar)}});
}

void set_nick(ServerContext &ctx, const httplib::Request &req, httplib::Response &res, const Account &agent) {
  json body = json_body(req, ctx.settings.json_max_bytes);
  // Trimmed before counting, so surrounding spaces neither count toward the limit nor get stored.
  std::string nick = trimmed(required_text(body, "nick"));
  if (utf8_length(nick) > ctx.settings.nick_max_chars)
    throw RequestError(400, "昵称最多 " + std::to_string(ctx.settings.nick_max_chars) + " 个字");
  ctx.accounts.set_nick(agent.id, nick);
  reply_ok(res, json{{"nick", nick}});
}

// A picture upload (multipart "file") or {"clear": true}; either way the old file goes.
void change_avatar(ServerContext &ctx, const httplib::Request &req, httplib::Response &res, const Account &agent) {
  std::string relative;
  // Any multipart body counts as an upload; store_uploaded_picture throws if its "file" field is
  // missing.
  if (req.is_multipart_form_data()) {
    relative = store_uploaded_picture(ctx, req, "avatar");
  } else {
    json body = json_body(req, ctx.settings.json_max_bytes);
    auto clear = body.find("clear");
    // Only the JSON boolean true clears the avatar; the string "true" or the number 1 gets a 400.
    if (clear == body.end() || *clear != true) throw RequestError(400, "需要图片文件 file 或 clear: true");
  }
  std::string old;
  try {
    // replace_avatar returns the previous relative path, or empty when there was none. Clearing
    // passes an empty relative.
    old = ctx.accounts.replace_avatar(agent.id, relative);
  } catch (...) {
    if (!relative.empty()) ctx.uploads.remove_picture(relative);  // leave no orphan file behind
    throw;
  }
  if (!old.empty()) ctx.uploads.remove_picture(old);
  // After clearing, avatar is reported as an empty string.
  reply_ok(res, json{{"avatar", avatar_url(ctx, relative)}});
}

}  // namespace

void install_profile_routes(httplib::Server &server, ServerContext &ctx) {
  server.Get("/api/cs/kefu_nick",
             for_agent(ctx, [&ctx](const httplib::Request &, httplib::Response &res, const Account &agent) {
               get_profile(ctx, res, agent);
             }));
  server.Post("/api/cs/kefu_nick",
              for_agent(ctx, [&ctx](const httplib::Request &req, httplib::Response &res, const Account &agent) {
                set_nick(ctx, req, res, agent);
              }));
  server.Post("/api/cs/agent_avatar",
              for_agent(ctx, [&ctx](const httplib::Request &req, httplib::Response &res, const Account &agent) {
                change_avatar(ctx, req, res, agent);
              }));
}

}  // namespace korvane::server
