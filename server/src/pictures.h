#pragma once
// Picture checks by content and JPEG thumbnails, through gdk-pixbuf.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::server {

struct PictureInfo {
  // File extension for the detected format: "jpg", "png", "gif", "webp" or "bmp".
  std::string extension;
  int width = 0;
  int height = 0;
};

enum class PictureVerdict { ok, not_a_picture, too_many_pixels };

struct PictureCheck {
  PictureVerdict verdict = PictureVerdict::not_a_picture;
  PictureInfo info;
};

// Decodes `bytes` (first frame of an animation) and writes a JPEG thumbnail
// whose longest side is at most `thumb_side`; never enlarges. Only the formats
// listed above pass, whatever the file is called or declared as.
PictureCheck check_and_thumbnail(std::string_view bytes, std::int64_t max_pixels,
                                 const std::filesystem::path &thumbnail, int thumb_side = 400);

// A plain picture for the seeded world: a gradient in the given colours.
bool write_sample_jpeg(const std::filesystem::path &file, int width, int height, std::uint32_t from_rgb,
                       std::uint32_t to_rgb);

}  // namespace korvane::server
