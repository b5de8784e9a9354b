/*
 * Wraps handlers so that errors become JSON envelopes, and installs every route group on the
 * httplib server. guarded turns a thrown RequestError into reply_error, and for_agent first looks
 * up the account behind the token, then passes it to the handler. install_routes sets the payload
 * cap, registers the route groups and OPTIONS preflight, then adds the error, exception and
 * post-routing handlers.
 */
#include "routes.h"

#include "api_support.h"
#include "compression.h"
#include "cors.h"

#include <iostream>

namespace korvane::server {

namespace {

// Part of every multipart body besides the file itself.
constexpr std::int64_t kMultipartOverhead = 64 * 1024;

std::string message_for_status(int status) {
  switch (status) {
    case 400: return "请求无效";
    case 401: return "未登录或登录已过期";
    case 404: return "接口不存在";
    case 405: return "不支持的请求方法";
    case 413: return "请求内容太大";
    default: return "服务器错误";
  }
}

}  // namespace

httplib::Server::Handler guarded(httplib::Server::Handler handler) {
  return [handler = std::move(handler)](const httplib::Request &req, httplib::Response &res) {
    try {
      handler(req, res);
    } catch (const RequestError &e) {
      // Only RequestError is caught here. Any other exception reaches the server's exception
      // handler and becomes a 500.
      reply_error(res, e.status, e.what());
    }
  };
}

httplib::Server::Handler for_agent(ServerContext &ctx, AgentHandler handler) {
  return guarded([&ctx, handler = std::move(handler)](const httplib::Request &req, httplib::Response &res) {
    auto account = ctx.accounts.by_token(req.get_header_value("X-Auth-Token"));
    if (!account) throw RequestError(401, message_for_status(401));
    handler(req, res, *account);
  });
}

void install_routes(httplib::Server &server, ServerContext &ctx) {
  // The cap is the larger body limit plus the multipart allowance. For example, a 2 MB upload
  // limit and a 1 MB JSON limit give 2 MB + 64 KB.
  server.set_payload_max_length(static_cast<size_t>(
      std::max(ctx.settings.upload_max_bytes, ctx.settings.json_max_bytes) + kMultipartOverhead));

  install_login_routes(server, ctx);
  install_session_routes(server, ctx);
  install_picture_routes(server, ctx);
  install_profile_routes(server, ctx);
  install_game_routes(server, ctx);
  server.Options(".*", answer_preflight);

  // Every refusal is a JSON envelope, including those httplib makes itself
  // (unknown path, body above the payload limit).
  server.set_error_handler(httplib::Server::HandlerWithResponse(
      [](const httplib::Request &, httplib::Response &res) {
        // A non-empty body means a reply was already written. Only bare httplib statuses, such as
        // 404 for an unknown path, get an envelope here.
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        reply_error(res, res.status, message_for_status(res.status));
        return httplib::Server::HandlerResponse::Handled;
      }));
  server.set_exception_handler([](const httplib::Request &req, httplib::Response &res, std::exception_ptr ep) {
    try {
      std::rethrow_exception(ep);
    } catch (const std::exception &e) {
      std::cerr << "error in " << req.method << ' ' << req.path << ": " << e.what() << std::endl;
    } catch (...) {
      std::cerr << "error in " << req.method << ' ' << req.path << std::endl;
    }
    // The exception's text goes only to stderr; the client always receives the generic 500
    // message.
    reply_error(res, 500, message_for_status(500));
  });
  server.set_post_routing_handler([](const httplib::Request &req, httplib::Response &res) {
    // Adds CORS headers first, then compresses the reply body.
    add_cors_headers(req, res);
    compress_reply(req, res);
  });
}

}  // namespace korvane::server
