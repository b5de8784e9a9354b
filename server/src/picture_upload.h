#pragma once
// The multipart "file" field of a request, checked and stored as a picture.

#include "server_context.h"

#include <httplib.h>

#include <string>

namespace korvane::server {

// Path below the uploads folder of the stored picture; throws RequestError
// (400 missing or not a picture, 413 too large) and stores nothing then.
std::string store_uploaded_picture(ServerContext &ctx, const httplib::Request &req, const char *folder);

}  // namespace korvane::server
