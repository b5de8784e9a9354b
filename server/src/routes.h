#pragma once
// The HTTP interface: every call the workbench page and the game make.

#include "accounts.h"
#include "server_context.h"

#include <httplib.h>

#include <functional>

namespace korvane::server {

using AgentHandler = std::function<void(const httplib::Request &, httplib::Response &, const Account &)>;

// Turns a RequestError thrown by `handler` into its envelope.
httplib::Server::Handler guarded(httplib::Server::Handler handler);
// Also requires a valid X-Auth-Token: 401 otherwise.
httplib::Server::Handler for_agent(ServerContext &ctx, AgentHandler handler);

void install_login_routes(httplib::Server &server, ServerContext &ctx);
void install_session_routes(httplib::Server &server, ServerContext &ctx);
void install_picture_routes(httplib::Server &server, ServerContext &ctx);
void install_profile_routes(httplib::Server &server, ServerContext &ctx);
void install_game_routes(httplib::Server &server, ServerContext &ctx);

// All of the above plus CORS, error envelopes and the limits of the server itself.
void install_routes(httplib::Server &server, ServerContext &ctx);

}  // namespace korvane::server
