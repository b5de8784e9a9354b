/*
 * Installs the agent routes for the session list, paged message history, replies and per-player
 * actions, all through for_agent. page_from_query turns limit, after_id and before_id into a
 * MessagePage for message_page. reply checks length and the per-agent token bucket before adding a
 * message. install_player_action registers the five routes that take only a player_id and answer
 * 404 when the store returns false.
 */
#include "api_support.h"
#include "routes.h"

#include <algorithm>

namespace korvane::server {

namespace {

constexpr std::int64_t kDefaultPage = 60;
constexpr std::int64_t kMaxPage = 200;

MessagePage page_from_query(const httplib::Request &req) {
  MessagePage page;
  // A missing limit gives 60 and larger values are clipped to 200, so limit=500 yields 200.
  // Clipping happens first, so a zero or negative limit still reaches the check below.
  page.limit = std::min(query_integer(req, "limit").value_or(kDefaultPage), kMaxPage);
  if (page.limit < 1) throw RequestError(400, "参数 limit 必须大于 0");
  page.after_id = query_integer(req, "after_id");
  page.before_id = query_integer(req, "before_id");
  // A page is anchored on at most one id.
  if (page.after_id && page.before_id) throw RequestError(400, "after_id 和 before_id 只能给一个");
  // Negative ids are refused, while 0 is accepted.
  if ((page.after_id && *page.after_id < 0) || (page.before_id && *page.before_id < 0))
    throw RequestError(400, "消息 id 不能为负数");
  return page;
}

void message_list(ServerContext &ctx, const httplib::Request &req, httplib::Response &res) {
  if (!req.has_param("player_id")) throw RequestError(400, "缺少参数 player_id");
  // Only the form of the id is checked here; no existence check comes before the query.
  std::string player_id = checked_player_id(req.get_param_value("player_id"));
  reply_ok(res, ctx.chat.message_page(player_id, page_from_query(req)));
}

void reply(ServerContext &ctx, const httplib::Request &req, httplib::Response &res, const Account &agent) {
  json body = json_body(req, ctx.settings.json_max_bytes);
  std::string player_id = required_player_id(body);
  std::string content = required_text(body, "content");
  if (utf8_length(content) > ctx.settings.reply_max_chars)
    throw RequestError(413, "消息太长了，最多 " + std::to_string(ctx.settings.reply_max_chars) + " 个字");
  // The limiter runs after validation, so a rejected body spends no token. The key is the agent's
  // numeric id as text.
  if (!ctx.reply_limiter.allow(std::to_string(agent.id))) throw RequestError(429, "发送太快了，请稍后再试");
  auto id = ctx.chat.add_agent_message(player_id, content);
  // A missing id from add_agent_message is answered as an unknown player.
  if (!id) throw RequestError(404, "玩家不存在");
  reply_ok(res, json{{"id", *id}});
}

// mark_read, del_session, clear_msg, block_player and unblock_player share one shape.
using PlayerAction = bool (*)(ChatStore &, const std::string &);

// action is a plain function pointer, so only captureless lambdas fit, and each route captures it
// by value.
void install_player_action(httplib::Server &server, ServerContext &ctx, const char *path, PlayerAction action) {
  server.Post(path, for_agent(ctx, [&ctx, action](const httplib::Request &req, httplib::Response &res,
                                                  const Account &) {
                json body = json_body(req, ctx.settings.json_max_bytes);
                // A false result from the action is answered as an unknown player.
                if (!action(ctx.chat, required_player_id(body))) throw RequestError(404, "玩家不存在");
                reply_ok(res);
              }));
}

}  // namespace

void install_session_routes(httplib::Server &server, ServerContext &ctx) {
  server.Get("/api/cs/session_list",
             for_agent(ctx, [&ctx](const httplib::Request &, httplib::Response &res, const Account &) {
               reply_ok(res, json{{"data", ctx.chat.session_list()}});
             }));
  server.Get("/api/cs/msg_list",
             for_agent(ctx, [&ctx](const httplib::Request &req, httplib::Response &res, const Account &) {
               message_list(ctx, req, res);
             }));
  server.Post("/api/cs/reply",
              for_agent(ctx, [&ctx](const httplib::Request &req, httplib::Response &res, const Account &agent) {
                reply(ctx, req, res, agent);
              }));
  install_player_action(server, ctx, "/api/cs/mark_read",
                        [](ChatStore &chat, const std::string &id) { return chat.mark_read(id); });
  install_player_action(server, ctx, "/api/cs/del_session",
                        [](ChatStore &chat, const std::string &id) { return chat.delete_session(id); });
  install_player_action(server, ctx, "/api/cs/clear_msg",
                        [](ChatStore &chat, const std::string &id) { return chat.clear_messages(id); });
  install_player_action(server, ctx, "/api/cs/block_player",
                        [](ChatStore &chat, const std::string &id) { return chat.set_blocked(id, true); });
  install_player_action(server, ctx, "/api/cs/unblock_player",
                        [](ChatStore &chat, const std::string &id) { return chat.set_blocked(id, false); });
}

}  // namespace korvane::server
