/*
 * Serves the game's one call, which adds a player's message to the chat store. It is authorised by
 * the X-Game-Key header rather than an agent token.
 */
#include "api_support.h"
#include "routes.h"
#include "secrets.h"

namespace korvane::server {

namespace {

void player_send(ServerContext &ctx, const httplib::Request &req, httplib::Response &res) {
  // The key is checked before the body is parsed, so a wrong key gets 403 whatever the body holds.
  if (!equal_in_constant_time(req.get_header_value("X-Game-Key"), ctx.settings.game_key))
    throw RequestError(403, "X-Game-Key 无效");
  json body = json_body(req, ctx.settings.json_max_bytes);
  std::string player_id = required_player_id(body);
  std::string content = required_text(body, "content");
  // Counts UTF-8 characters, not bytes, against the same limit that agent replies use.
  if (utf8_length(content) > ctx.settings.reply_max_chars)
    throw RequestError(413, "消息太长了，最多 " + std::to_string(ctx.settings.reply_max_chars) + " 个字");
  // Only a blocked player is refused; every other result answers success.
  if (ctx.chat.add_player_message(player_id, content) == PlayerWriteResult::blocked)
    throw RequestError(403, "玩家已被拉黑");
  reply_ok(res);
}

}  // namespace

void install_game_routes(httplib::Server &server, ServerContext &ctx) {
  // The game's door, not the agents': it carries the game key instead of a login token.
  server.Post("/api/game/player_send", guarded([&ctx](const httplib::Request &req, httplib::Response &res) {
                player_send(ctx, req, res);
              }));
}

}  // namespace korvane::server
