/*
 * load_icon reads the whole .ico file, asks largest_ico_image for an entry and decodes only that
 * entry with gdk-pixbuf's png or ico loader. It then adds an alpha channel if one is missing,
 * scales to 32x32 and copies the rows into a packed RGBA buffer. A failure at any step gives a
 * null pixbuf, which load_icon turns into fallback_icon. get_dimmed_icon works on a copy of such a
 * buffer.
 */
#include "tray_images.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "ico_file.h"

namespace korvane {
namespace {

// Lets unique_ptr release gdk-pixbuf objects with g_object_unref.
struct GObjectUnref {
  void operator()(void* object) const { g_object_unref(object); }
};
using PixbufPtr = std::unique_ptr<GdkPixbuf, GObjectUnref>;
using LoaderPtr = std::unique_ptr<GdkPixbufLoader, GObjectUnref>;

// Gives nullopt only when the file cannot be opened; an empty file gives an empty string.
std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

PixbufPtr decode(const char* loader_type, const std::vector<std::uint8_t>& bytes) {
  LoaderPtr loader(gdk_pixbuf_loader_new_with_type(loader_type, nullptr));
  if (!loader) return nullptr;
  // The whole buffer goes in one write, and a failure in either the write or the close gives null.
  const bool written = gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), nullptr);
  const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
  if (!written || !closed) return nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  // The loader owns its pixbuf, so a reference is taken before the loader is released.
  return pixbuf ? PixbufPtr(GDK_PIXBUF(g_object_ref(pixbuf))) : nullptr;
}

// gdk-pixbuf's own .ico loader skips PNG entries and can then decode the wrong entry as
// garbage, so the entry is chosen here and handed over alone.
PixbufPtr decode_largest_entry(const std::string& ico_path) {
  const auto file = read_file(ico_path);
  if (!file) return nullptr;
  const auto image = largest_ico_image(*file);
  if (!image) return nullptr;
  // PNG entries go straight to the png loader, and bitmap entries are rewrapped as a one-entry
  // .ico.
  return image->is_png ? decode("png", image->data) : decode("ico", single_entry_ico(*image));
}

PixbufPtr to_tray_size_rgba(PixbufPtr pixbuf) {
  if (!gdk_pixbuf_get_has_alpha(pixbuf.get())) {
    // add_alpha returns a new pixbuf, and reset releases the old one. With substitute FALSE every
    // pixel gets alpha 255.
    pixbuf.reset(gdk_pixbuf_add_alpha(pixbuf.get(), FALSE, 0, 0, 0));
    if (!pixbuf) return nullptr;
  }
  // An image already 32x32 is returned untouched, so its pixels stay exact.
  if (gdk_pixbuf_get_width(pixbuf.get()) == TRAY_ICON_SIZE && gdk_pixbuf_get_height(pixbuf.get()) == TRAY_ICON_SIZE) {
    return pixbuf;
  }
  // HYPER is gdk-pixbuf's Lanczos-like filter.
  return PixbufPtr(gdk_pixbuf_scale_simple(pixbuf.get(), TRAY_ICON_SIZE, TRAY_ICON_SIZE, GDK_INTERP_HYPER));
}

// gdk-pixbuf rows may be padded to rowstride. Copying width * 4 bytes per row drops the padding,
// which relies on load_icon having checked for 4 channels of 8 bits.
RgbaImage copy_pixels(GdkPixbuf* pixbuf) {
  RgbaImage image;
  image.width = gdk_pixbuf_get_width(pixbuf);
  image.height = gdk_pixbuf_get_height(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guint8* source = gdk_pixbuf_read_pixels(pixbuf);
  const std::size_t row_bytes = static_cast<std::size_t>(image.width) * 4;
  image.pixels.resize(row_bytes * image.height);
  for (int y = 0; y < image.height; ++y) {
    // At 32 px each row copies 128 bytes, even when rowstride is larger.
    std::copy_n(source + static_cast<std::size_t>(y) * stride, row_bytes, image.pixels.begin() + y * row_bytes);
  }
  return image;
}

}  // namespace

RgbaImage fallback_icon() {
  RgbaImage image{TRAY_ICON_SIZE, TRAY_ICON_SIZE, std::vector<std::uint8_t>(TRAY_ICON_SIZE * TRAY_ICON_SIZE * 4, 0)};
  // Corners (8, 8) and (24, 24) both included: 17 x 17 pixels.
  for (int y = 8; y <= 24; ++y) {
    for (int x = 8; x <= 24; ++x) {
      std::uint8_t* pixel = &image.pixels[(static_cast<std::size_t>(y) * TRAY_ICON_SIZE + x) * 4];
      pixel[0] = 0, pixel[1] = 120, pixel[2] = 255, pixel[3] = 255;
    }
  }
  return image;
}

RgbaImage load_icon(const std::string& ico_path) {
  PixbufPtr pixbuf = decode_largest_entry(ico_path);
  if (pixbuf) pixbuf = to_tray_size_rgba(std::move(pixbuf));
  // Channel and depth are checked so that copy_pixels can read 4 bytes per pixel.
  if (!pixbuf || gdk_pixbuf_get_n_channels(pixbuf.get()) != 4 || gdk_pixbuf_get_bits_per_sample(pixbuf.get()) != 8) {
    return fallback_icon();
  }
  return copy_pixels(pixbuf.get());
}

RgbaImage get_dimmed_icon(const RgbaImage& image) {
  RgbaImage dimmed = image;
  // The i + 3 bound skips a trailing partial pixel.
  for (std::size_t i = 0; i + 3 < dimmed.pixels.size(); i += 4) {
    // Fully transparent pixels keep their colour.
    if (dimmed.pixels[i + 3] == 0) continue;
    // Only the first three bytes of each pixel change, so alpha is kept.
    for (std::size_t channel = i; channel < i + 3; ++channel) {
      // Truncated double product: 90 gives 62, not 63.
      dimmed.pixels[channel] = static_cast<std::uint8_t>(dimmed.pixels[channel] * 0.7);
    }
  }
  return dimmed;
}

}  // namespace korvane
