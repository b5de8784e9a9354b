/*
 * Reads a Windows icon directory, checks each entry's bounds, and takes each entry's size and
 * depth from its PNG or DIB header. is_better then keeps the largest entry. single_entry_ico
 * writes the chosen entry's bytes back out behind a one-entry directory.
 */
#include "ico_file.h"

#include <cstdlib>

namespace korvane {
namespace {

constexpr std::size_t DIR_HEADER_SIZE = 6;
constexpr std::size_t DIR_ENTRY_SIZE = 16;
constexpr std::string_view PNG_SIGNATURE{"\x89PNG\r\n\x1a\n", 8};

std::uint32_t little_endian(std::string_view bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  // Reads from the highest byte down, so the bytes 01 02 with size 2 give 0x0201. Callers must
  // already have checked that the bytes are in range.
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::uint32_t big_endian32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

void put_little_endian(std::vector<std::uint8_t>& out, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Size and depth from the image data: PNG IHDR, or the DIB header (whose height covers
// the colour bitmap and the AND mask together).
std::optional<IcoImage> describe_entry(std::string_view data) {
  IcoImage image;
  if (data.starts_with(PNG_SIGNATURE)) {
    // 33 bytes covers the 8-byte signature, the chunk length and type, 13 bytes of IHDR data and
    // its CRC. The big-endian width and height sit at 16 and 20.
    if (data.size() < 33 || data.substr(12, 4) != "IHDR") return std::nullopt;
    image.is_png = true;
    image.width = static_cast<int>(big_endian32(data, 16));
    image.height = static_cast<int>(big_endian32(data, 20));
    image.bit_count = 32;
  } else {
    // BITMAPINFOHEADER has its size at 0, width at 4, height at 8 and bit count at 14.
    if (data.size() < 40 || little_endian(data, 0, 4) < 40) return std::nullopt;
    image.width = static_cast<int>(little_endian(data, 4, 4));
    // A 32x32 entry stores height 64 because the AND mask is counted in, so halving gives 32. abs
    // also accepts a negative, top-down height.
    image.height = std::abs(static_cast<std::int32_t>(little_endian(data, 8, 4))) / 2;
    image.bit_count = static_cast<int>(little_endian(data, 14, 2));
  }
  // Values of 2^31 or more read as unsigned become negative here and are rejected along with zero
  // and anything over 4096.
  if (image.width <= 0 || image.height <= 0 || image.width > 4096 || image.height > 4096) return std::nullopt;
  image.data.assign(data.begin(), data.end());
  return image;
}

bool is_better(const IcoImage& candidate, const IcoImage& best) {
  const long long candidate_area = 1LL * candidate.width * candidate.height;
  const long long best_area = 1LL * best.width * best.height;
  if (candidate_area != best_area) return candidate_area > best_area;
  // A tie in both area and depth keeps the earlier entry, because the comparison is strict.
  return candidate.bit_count > best.bit_count;
}

}  // namespace

std::optional<IcoImage> largest_ico_image(std::string_view file) {
  // Reserved must be 0 and the type must be 1. Any other type, such as 2, is refused.
  if (file.size() < DIR_HEADER_SIZE || little_endian(file, 0, 2) != 0 || little_endian(file, 2, 2) != 1) {
    return std::nullopt;
  }
  const std::size_t count = little_endian(file, 4, 2);
  std::optional<IcoImage> best;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = DIR_HEADER_SIZE + i * DIR_ENTRY_SIZE;
    // A truncated directory stops the scan. Entries already read still compete.
    if (entry + DIR_ENTRY_SIZE > file.size()) break;
    const std::size_t size = little_endian(file, entry + 8, 4);
    const std::size_t offset = little_endian(file, entry + 12, 4);
    // Written as a subtraction so that a large offset plus size cannot wrap around.
    if (offset > file.size() || size > file.size() - offset) continue;
    auto image = describe_entry(file.substr(offset, size));
    if (image && (!best || is_better(*image, *best))) best = std::move(image);
  }
  return best;
}

std::vector<std::uint8_t> single_entry_ico(const IcoImage& image) {
  std::vector<std::uint8_t> out;
  out.reserve(DIR_HEADER_SIZE + DIR_ENTRY_SIZE + image.data.size());
  put_little_endian(out, 0, 2);  // reserved
  put_little_endian(out, 1, 2);  // icon
  put_little_endian(out, 1, 2);  // one entry
  // The directory stores 256 as 0.
  out.push_back(static_cast<std::uint8_t>(image.width >= 256 ? 0 : image.width));
  out.push_back(static_cast<std::uint8_t>(image.height >= 256 ? 0 : image.height));
  out.push_back(0);  // palette size: the DIB header has the real one
  out.push_back(0);
  put_little_endian(out, 1, 2);  // planes
  // PNG entries were given 32 by describe_entry.
  put_little_endian(out, static_cast<std::uint32_t>(image.bit_count), 2);
  put_little_endian(out, static_cast<std::uint32_t>(image.data.size()), 4);
  // The image data starts right after the 6-byte header and one 16-byte entry, at 22.
  put_little_endian(out, DIR_HEADER_SIZE + DIR_ENTRY_SIZE, 4);
  out.insert(out.end(), image.data.begin(), image.data.end());
  return out;
}

}  // namespace korvane
