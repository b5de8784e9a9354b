/*
 * Builds .ico files in memory and feeds them to load_icon. Bitmap entries are written by hand and
 * PNG entries are encoded with gdk-pixbuf. The tests check which entry is chosen, that a 32 px
 * entry keeps its exact pixels, and that bad files give fallback_icon. Other tests pin the
 * fallback square pixel by pixel and the dimming arithmetic on chosen values. Resampled results
 * are compared as flat colours within one step.
 */
#include "tray_images.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "temp_folder.h"

namespace korvane {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

// width and height are what the directory claims, and data may hold an image of another size.
struct IcoEntry {
  int width;
  int height;
  int bit_count;
  std::string data;
};

// Appends the low size bytes of value, least significant first. A size of 2 keeps only the low 16
// bits.
void put_le(std::string& out, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

// A 32-bit BGRA DIB entry, rows stored bottom-up, with an all-zero AND mask.
std::string dib_entry(int width, int height, Rgba (*pixel)(int x, int y)) {
  std::string dib;
  // This is the 40-byte BITMAPINFOHEADER: size, width, doubled height, one plane and 32 bits per
  // pixel. Six zero fields follow for compression, image size, resolution and palette counts.
  put_le(dib, 40, 4);
  put_le(dib, width, 4);
  put_le(dib, height * 2, 4);  // colour bitmap and mask together
  put_le(dib, 1, 2);
  put_le(dib, 32, 2);
  put_le(dib, 0, 4);
  put_le(dib, 0, 4);
  put_le(dib, 0, 4);
  put_le(dib, 0, 4);
  put_le(dib, 0, 4);
  put_le(dib, 0, 4);
  // Rows go from the last y down to 0, and each pixel is stored as B, G, R, A.
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const Rgba p = pixel(x, y);
      dib += {static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0]), static_cast<char>(p[3])};
    }
  }
  // Mask rows use one bit per pixel, padded to 4 bytes: 16 px gives 4 bytes, 33 px gives 8.
  const int mask_row_bytes = ((width + 31) / 32) * 4;
  dib.append(static_cast<std::size_t>(mask_row_bytes) * height, '\0');
  return dib;
}

std::string png_entry(int width, int height, std::uint32_t rgba) {
  // gdk_pixbuf_fill takes 0xRRGGBBAA, so 0x00FF00FF is opaque green.
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
  gdk_pixbuf_fill(pixbuf, rgba);
  gchar* buffer = nullptr;
  gsize size = 0;
  gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr);
  std::string png(buffer, size);
  g_free(buffer);
  g_object_unref(pixbuf);
  return png;
}

std::string ico_file(const std::vector<IcoEntry>& entries) {
  std::string ico;
  // ICONDIR header: reserved 0, type 1 for icons, then the entry count.
  put_le(ico, 0, 2);
  put_le(ico, 1, 2);
  put_le(ico, static_cast<std::uint32_t>(entries.size()), 2);
  // Image data starts after the 6-byte header and one 16-byte record per entry. With two entries
  // the first image starts at 38.
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(entries.size());
  for (const IcoEntry& entry : entries) {
    // Sizes of 256 or more do not fit the directory byte and are written as 0.
    ico.push_back(static_cast<char>(entry.width >= 256 ? 0 : entry.width));
    ico.push_back(static_cast<char>(entry.height >= 256 ? 0 : entry.height));
    ico.push_back(0);
    ico.push_back(0);
    // One plane, then the bit count, the data size and the data offset.
    put_le(ico, 1, 2);
    put_le(ico, entry.bit_count, 2);
    put_le(ico, static_cast<std::uint32_t>(entry.data.size()), 4);
    put_le(ico, offset, 4);
    offset += static_cast<std::uint32_t>(entry.data.size());
  }
  for (const IcoEntry& entry : entries) ico += entry.data;
  return ico;
}

Rgba pixel_at(const RgbaImage& image, int x, int y) {
  // Pixels are tightly packed: (1, 2) in a 32-wide image starts at byte (2 * 32 + 1) * 4 = 260.
  const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * 4;
  return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2], image.pixels[at + 3]};
}

// Every pixel within one step of `expected`: resampling a flat colour may round.
::testing::AssertionResult is_flat(const RgbaImage& image, Rgba expected) {
  // A wrong size fails too, since every loaded icon is expected at 32x32.
  if (image.width != 32 || image.height != 32 || image.pixels.size() != 32 * 32 * 4) {
    return ::testing::AssertionFailure() << "size " << image.width << "x" << image.height;
  }
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const Rgba p = pixel_at(image, x, y);
      for (int c = 0; c < 4; ++c) {
        // The difference is taken as int after promotion, so std::abs sees negative values.
        if (std::abs(p[c] - expected[c]) > 1) {
          return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") channel " << c << " is "
                                               << int(p[c]) << ", expected " << int(expected[c]);
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

Rgba solid_red(int, int) { return {255, 0, 0, 255}; }
Rgba solid_blue(int, int) { return {0, 0, 255, 255}; }
Rgba solid_green(int, int) { return {0, 255, 0, 255}; }

class LoadIconTest : public ::testing::Test {
 protected:
  testing_support::TempFolder folder;
  std::string path = folder.file("logo.ico");
};

TEST_F(LoadIconTest, TakesTheLargestEntryWhateverItsEncoding) {
  struct Case {
    const char* name;
    std::vector<IcoEntry> entries;
    Rgba expected;
  };
  const Case cases[] = {
      {"PNG entry largest",
       {{16, 16, 32, dib_entry(16, 16, solid_red)},
        {48, 48, 32, png_entry(48, 48, 0x00FF00FF)},
        {32, 32, 32, dib_entry(32, 32, solid_blue)}},
       {0, 255, 0, 255}},
      {"256 px PNG entry, written as 0 in the directory",
       {{48, 48, 32, dib_entry(48, 48, solid_red)}, {256, 256, 32, png_entry(256, 256, 0x0000FFFF)}},
       {0, 0, 255, 255}},
      {"bitmap entry largest, behind a PNG entry",
       {{16, 16, 32, png_entry(16, 16, 0xFF0000FF)},
        {64, 64, 32, dib_entry(64, 64, solid_blue)},
        {32, 32, 32, dib_entry(32, 32, solid_green)}},
       {0, 0, 255, 255}},
      {"directory sizes that lie are not trusted",
       {{200, 200, 32, dib_entry(16, 16, solid_red)}, {24, 24, 32, png_entry(24, 24, 0x00FF00FF)}},
       {0, 255, 0, 255}},
  };
  for (const Case& c : cases) {
    testing_support::write_text(path, ico_file(c.entries));
    // Each case overwrites the same path.
    EXPECT_TRUE(is_flat(load_icon(path), c.expected)) << c.name;
  }
}

TEST_F(LoadIconTest, A32PixelEntryKeepsEveryPixel) {
  // Distinct pixels catch flipped rows, swapped channels and lost alpha.
  const auto pattern = +[](int x, int y) -> Rgba {
    // Red grows with x and green with y, while blue stays fixed. Alpha is 255 on the left half and
    // 128 on the right; x * 8 stays within 0 to 248.
    return {static_cast<std::uint8_t>(x * 8), static_cast<std::uint8_t>(y * 8), 200, static_cast<std::uint8_t>(x < 16 ? 255 : 128)};
  };
  // The unary + turns the capture-less lambda into the plain function pointer that dib_entry
  // takes.
  testing_support::write_text(path, ico_file({{16, 16, 32, dib_entry(16, 16, solid_red)},
                                              {32, 32, 32, dib_entry(32, 32, pattern)}}));
  const RgbaImage icon = load_icon(path);
  ASSERT_EQ(icon.width, 32);
  ASSERT_EQ(icon.height, 32);
  // Corners and inner points must match exactly, half alpha included, since the 32 px entry needs
  // no resampling.
  for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {5, 27}, {20, 3}}) {
    EXPECT_EQ(pixel_at(icon, x, y), pattern(x, y)) << "pixel (" << x << ", " << y << ")";
  }
}

TEST_F(LoadIconTest, UnreadableFilesGiveTheFallbackSquare) {
  const std::pair<const char*, std::string> cases[] = {
      {"not an icon", "GIF89a garbage"},
      {"empty", ""},
      {"entry beyond the end of the file", ico_file({{16, 16, 32, dib_entry(16, 16, solid_red)}}).substr(0, 40)},
      {"no entries", ico_file({})},
      {"PNG entry that is not a PNG image", ico_file({{16, 16, 32, std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, 'x')}})},
  };
  for (const auto& [name, bytes] : cases) {
    testing_support::write_text(path, bytes);
    EXPECT_EQ(load_icon(path).pixels, fallback_icon().pixels) << name;
  }
  EXPECT_EQ(load_icon(folder.file("missing.ico")).pixels, fallback_icon().pixels) << "missing file";
}

TEST(LoadIcon, TheShippedIconDecodes) {
  // The shipped icon is read from the source tree through a path fixed at build time.
  const RgbaImage icon = load_icon(KORVANE_SOURCE_DIR "/resources/logo.ico");
  EXPECT_EQ(icon.width, 32);
  EXPECT_NE(icon.pixels, fallback_icon().pixels);
}

TEST(FallbackIcon, OpaqueBlueSquareFromEightToTwentyFourInclusive) {
  const RgbaImage icon = fallback_icon();
  ASSERT_EQ(icon.width, 32);
  ASSERT_EQ(icon.height, 32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      // Both ends are inclusive: 8 to 24 is 17 pixels each way.
      const bool inside = x >= 8 && x <= 24 && y >= 8 && y <= 24;
      const Rgba expected = inside ? Rgba{0, 120, 255, 255} : Rgba{0, 0, 0, 0};
      EXPECT_EQ(pixel_at(icon, x, y), expected) << x << ", " << y;
    }
  }
}

TEST(DimmedIcon, TruncatesTheDoubleProductAndSkipsTransparentPixels) {
  struct Case {
    Rgba in;
    Rgba out;
  };
  // These values land just below a whole number in double arithmetic. 170 * 0.7 truncates to 118
  // and 180 * 0.7 to 125, while 255 gives 178 and 1 gives 0. With alpha 0 the colours stay
  // unchanged.
  const Case cases[] = {
      {{255, 120, 90, 255}, {178, 84, 62, 255}},
      {{170, 180, 1, 200}, {118, 125, 0, 200}},
      {{0, 10, 100, 1}, {0, 7, 70, 1}},
      {{200, 200, 200, 0}, {200, 200, 200, 0}},
  };
  // One row of four pixels, one per case.
  RgbaImage image{static_cast<int>(std::size(cases)), 1, {}};
  for (const Case& c : cases) image.pixels.insert(image.pixels.end(), c.in.begin(), c.in.end());
  const RgbaImage original = image;

  const RgbaImage dimmed = get_dimmed_icon(image);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(pixel_at(dimmed, static_cast<int>(i), 0), cases[i].out) << "pixel " << i;
  }
  EXPECT_EQ(image.pixels, original.pixels) << "the given image stays unchanged";
  // The fallback centre (0, 120, 255) dims to (0, 84, 178).
  EXPECT_EQ(pixel_at(get_dimmed_icon(fallback_icon()), 16, 16), (Rgba{0, 84, 178, 255}));
}

}  // namespace
}  // namespace korvane
