#pragma once
// The uploads folder: stored pictures, their thumbnails, emoji and avatars,
// and the only way a request path is turned into a file in it.

#include "pictures.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::server {

struct StoredPicture {
  PictureVerdict verdict = PictureVerdict::not_a_picture;
  // Path below the uploads folder, "/"-separated, e.g. "chat/3f2a….png".
  std::string relative;
};

class UploadsFolder {
public:
  explicit UploadsFolder(std::filesystem::path root);

  const std::filesystem::path &root() const { return root_; }

  // The existing regular file named by the decoded path after "/uploads/", or
  // nothing when the path is malformed, leaves the folder or names no picture.
  std::optional<std::filesystem::path> resolve(std::string_view relative) const;

  // Checks the bytes, stores them under `folder` with a server-chosen name and
  // the extension of the detected format, and writes "<name>_t.jpg" beside them.
  StoredPicture store_picture(std::string_view folder, std::string_view bytes, std::int64_t max_pixels) const;
  // Removes a stored picture and its thumbnail; ignores paths that do not resolve.
  void remove_picture(std::string_view relative) const;

  // Picture file names in biaoqing/, sorted.
  std::vector<std::string> emoji_names() const;

private:
  std::filesystem::path root_;
};

// "image/png" and so on for the picture extensions; empty for anything else.
std::string picture_content_type(const std::filesystem::path &file);

// Absolute address of a file below the uploads folder, each segment percent-encoded.
std::string upload_url(std::string_view base, std::string_view relative);

}  // namespace korvane::server
