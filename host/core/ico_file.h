#pragma once
// Reads the directory of a Windows .ico file and picks its largest image.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace korvane {

struct IcoImage {
  int width = 0;
  int height = 0;
  int bit_count = 0;
  bool is_png = false;
  // The entry's own bytes: a whole PNG file, or a DIB (BITMAPINFOHEADER, pixels, AND mask).
  std::vector<std::uint8_t> data;
};

// The entry with the most pixels (then the most bits per pixel, then the first), with its size
// read from the image data itself rather than the directory; nothing when no entry is readable.
std::optional<IcoImage> largest_ico_image(std::string_view file);

// A one-entry .ico holding `image`, which an .ico decoder cannot mistake for another entry.
std::vector<std::uint8_t> single_entry_ico(const IcoImage& image);

}  // namespace korvane
