/*
 * Serves chat picture uploads, the emoji list and stored upload files. upload_image checks the
 * player, stores the picture through store_uploaded_picture, then posts an "[img]" message
 * carrying its URL. serve_upload reads a file that ctx.uploads resolves from the request path.
 */
#include "api_support.h"
#include "picture_upload.h"
#include "routes.h"

#include <fstream>
#include <sstream>

namespace korvane::server {

namespace {

void upload_image(ServerContext &ctx, const httplib::Request &req, httplib::Response &res) {
  // player_id arrives as a field of the same multipart form as the picture.
  if (!req.is_multipart_form_data() || !req.has_file("player_id")) throw RequestError(400, "缺少字段 player_id");
  std::string player_id = checked_player_id(req.get_file_value("player_id").content);
  // The player is checked before storing, so a request for an unknown player writes no file.
  if (!ctx.chat.player_exists(player_id)) throw RequestError(404, "玩家不存在");
  std::string relative = store_uploaded_picture(ctx, req, "chat");
  std::string url = upload_url(ctx.public_base, relative);
  auto id = ctx.chat.add_agent_message(player_id, "[img]" + url);
  // When no message is added, the stored picture is removed and the reply is the same 404 as for a
  // missing player.
  if (!id) {
    ctx.uploads.remove_picture(relative);
    throw RequestError(404, "玩家不存在");
  }
  // The thumbnail URL replaces the extension: ".../a1.png" becomes ".../a1_t.jpg".
  std::string thumb = url.substr(0, url.rfind('.')) + "_t.jpg";
  reply_ok(res, json{{"id", *id}, {"url", url}, {"thumb", thumb}});
}

void serve_upload(ServerContext &ctx, const httplib::Request &req, httplib::Response &res) {
  auto file = ctx.uploads.resolve(req.matches[1].str());
  if (!file) throw RequestError(404, "文件不存在");
  std::ifstream in(*file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  // The stream state is checked after reading, so a file that cannot be read also answers 404.
  if (!in) throw RequestError(404, "文件不存在");
  res.set_header("Cache-Control", "public, max-age=86400");
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_content(bytes.str(), picture_content_type(*file));
}

}  // namespace

void install_picture_routes(httplib::Server &server, ServerContext &ctx) {
  server.Post("/api/cs/upload_image",
              for_agent(ctx, [&ctx](const httplib::Request &req, httplib::Response &res, const Account &) {
                upload_image(ctx, req, res);
              }));
  // Players' game clients show emoji too, so the list needs no agent token.
  server.Get("/api/game/emoji_list", guarded([&ctx](const httplib::Request &, httplib::Response &res) {
               reply_ok(res, json{{"data", ctx.uploads.emoji_names()}});
             }));
  server.Get("/uploads/(.+)", guarded([&ctx](const httplib::Request &req, httplib::Response &res) {
               serve_upload(ctx, req, res);
             }));
}

}  // namespace korvane::server
