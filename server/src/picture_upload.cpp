/*
 * Checks the multipart "file" field of a request against the upload size limit, then has
 * ctx.uploads store it as a picture in the given folder. Each verdict becomes either the stored
 * relative path or a RequestError.
 */
#include "picture_upload.h"

#include "api_support.h"

namespace korvane::server {

std::string store_uploaded_picture(ServerContext &ctx, const httplib::Request &req, const char *folder) {
  if (!req.is_multipart_form_data() || !req.has_file("file")) throw RequestError(400, "缺少图片文件 file");
  const std::string &bytes = req.get_file_value("file").content;
  // The size is checked before any decoding, so an oversized body never reaches the picture
  // loader.
  if (static_cast<std::int64_t>(bytes.size()) > ctx.settings.upload_max_bytes)
    throw RequestError(413, "图片太大，最大 " + std::to_string(ctx.settings.upload_max_bytes / 1024) + " KB");
  StoredPicture stored = ctx.uploads.store_picture(folder, bytes, ctx.settings.picture_max_pixels);
  switch (stored.verdict) {
    case PictureVerdict::ok: return stored.relative;
    case PictureVerdict::too_many_pixels: throw RequestError(413, "图片尺寸太大");
    case PictureVerdict::not_a_picture: break;
  }
  throw RequestError(400, "文件不是支持的图片（jpg、png、gif、webp、bmp）");
}

}  // namespace korvane::server
