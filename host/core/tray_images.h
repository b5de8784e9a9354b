#pragma once
// The normal and dimmed 32x32 tray images.
#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // RGBA, row-major, width * height * 4 bytes
};

inline constexpr int TRAY_ICON_SIZE = 32;

// Transparent 32x32 with an opaque (0, 120, 255) square over columns and rows 8 to 24.
RgbaImage fallback_icon();

// The largest entry of the .ico file (PNG-compressed entries included), resized to 32x32 with
// a Lanczos-like filter; fallback_icon() when the file cannot be read or decoded.
RgbaImage load_icon(const std::string& ico_path);

// Copy with red, green and blue of every pixel with alpha > 0 multiplied by 0.7 (truncated).
RgbaImage get_dimmed_icon(const RgbaImage& image);

}  // namespace korvane
