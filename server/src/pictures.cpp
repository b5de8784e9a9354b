/*
 * Decodes uploaded bytes with gdk-pixbuf, accepts five formats by their detected content and
 * writes a JPEG thumbnail; it also draws gradient JPEGs for sample data. decode feeds a loader in
 * slices while a size-prepared callback checks the pixel count through a SizeGuard.
 * check_and_thumbnail then applies any embedded orientation, scales, flattens transparency onto
 * white and saves through save_jpeg. LoaderPtr and PixbufPtr release their GObject references
 * through GObjectUnref.
 */
#include "pictures.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <array>
#include <memory>

namespace korvane::server {

namespace {

// Deleter that drops one GObject reference when a LoaderPtr or PixbufPtr is destroyed.
struct GObjectUnref {
  void operator()(void *p) const {
    if (p) g_object_unref(p);
  }
};
using LoaderPtr = std::unique_ptr<GdkPixbufLoader, GObjectUnref>;
using PixbufPtr = std::unique_ptr<GdkPixbuf, GObjectUnref>;

struct AllowedFormat {
  const char *loader_name;
  const char *extension;
};
// Maps a loader format name to the extension reported in PictureInfo. A format missing from this
// table is refused even when gdk-pixbuf decodes it.
constexpr std::array<AllowedFormat, 5> kAllowedFormats{{
    {"jpeg", "jpg"}, {"png", "png"}, {"gif", "gif"}, {"webp", "webp"}, {"bmp", "bmp"}}};

struct SizeGuard {
  std::int64_t max_pixels;
  bool too_big = false;
};

void on_size_prepared(GdkPixbufLoader *loader, gint width, gint height, gpointer data) {
  auto *guard = static_cast<SizeGuard *>(data);
  // The product is taken in 64 bits, so two int sizes cannot overflow it. For example, 5000 x 4000
  // = 20,000,000 is refused when max_pixels is 16,000,000.
  if (static_cast<std::int64_t>(width) * height <= guard->max_pixels) return;
  guard->too_big = true;
  // A zero size tells the format module to stop and allocate nothing (as gdk_pixbuf_get_file_info does).
  gdk_pixbuf_loader_set_size(loader, 0, 0);
}

struct Decoded {
  PictureCheck check;
  PixbufPtr pixbuf;
};

// Feeds the bytes in slices so that an oversized picture is refused once its
// header is read, before gdk-pixbuf allocates the whole image.
Decoded decode(std::string_view bytes, std::int64_t max_pixels) {
  Decoded out;
  // Empty input keeps the default verdict not_a_picture and creates no loader.
  if (bytes.empty()) return out;
  LoaderPtr loader(gdk_pixbuf_loader_new());
  SizeGuard guard{max_pixels};
  // The callback writes into guard, so guard must outlive every write and the close below.
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(on_size_prepared), &guard);
  constexpr size_t kSlice = 16 * 1024;
  GError *error = nullptr;
  bool fed = true;
  // The loop stops once a write fails or the guard trips, so the rest of an oversized file is
  // never fed.
  for (size_t at = 0; at < bytes.size() && fed && !guard.too_big; at += kSlice) {
    size_t n = std::min(kSlice, bytes.size() - at);
    fed = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar *>(bytes.data() + at), n, &error);
  }
  // The loader is closed on every path. After a failed write, error may already hold a GError, so
  // the close is not given it to set again.
  bool closed = gdk_pixbuf_loader_close(loader.get(), fed ? &error : nullptr);
  g_clear_error(&error);
  if (guard.too_big) {
    out.check.verdict = PictureVerdict::too_many_pixels;
    return out;
  }
  // A failed write or close leaves the verdict at not_a_picture.
  if (!fed || !closed) return out;
  GdkPixbufFormat *format = gdk_pixbuf_loader_get_format(loader.get());
  GdkPixbuf *pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!format || !pixbuf) return out;
  gchar *name = gdk_pixbuf_format_get_name(format);
  std::string format_name = name ? name : "";
  g_free(name);
  auto allowed = std::find_if(kAllowedFormats.begin(), kAllowedFormats.end(),
                              [&](const AllowedFormat &f) { return format_name == f.loader_name; });
  if (allowed == kAllowedFormats.end()) return out;
  out.check.verdict = PictureVerdict::ok;
  // Width and height are those of the decoded pixbuf, before any embedded orientation is applied.
  out.check.info = PictureInfo{allowed->extension, gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf)};
  // The loader owns the pixbuf it returns, so one more reference is taken before the loader is
  // released at return.
  out.pixbuf.reset(GDK_PIXBUF(g_object_ref(pixbuf)));
  return out;
}

// JPEG has no transparency: transparent parts become white rather than black.
PixbufPtr scaled_on_white(GdkPixbuf *source, int width, int height) {
  // Composites onto opaque white while scaling, at full overall alpha 255. Both check colours are
  // 0xffffff, so the check size has no visible effect.
  if (gdk_pixbuf_get_has_alpha(source))
    return PixbufPtr(gdk_pixbuf_composite_color_simple(source, width, height, GDK_INTERP_BILINEAR, 255, 256,
                                                       0xffffffu, 0xffffffu));
  return PixbufPtr(gdk_pixbuf_scale_simple(source, width, height, GDK_INTERP_BILINEAR));
}

bool save_jpeg(GdkPixbuf *pixbuf, const std::filesystem::path &file) {
  GError *error = nullptr;
  // Quality 82 applies to thumbnails and sample pictures alike. The error detail is discarded and
  // only success is reported.
  bool ok = gdk_pixbuf_save(pixbuf, file.c_str(), "jpeg", &error, "quality", "82", nullptr);
  g_clear_error(&error);
  return ok;
}

}  // namespace

PictureCheck check_and_thumbnail(std::string_view bytes, std::int64_t max_pixels,
                                 const std::filesystem::path &thumbnail, int thumb_side) {
  Decoded d = decode(bytes, max_pixels);
  if (d.check.verdict != PictureVerdict::ok) return d.check;
  // On a null result the decoded pixbuf is used without rotation.
  PixbufPtr upright(gdk_pixbuf_apply_embedded_orientation(d.pixbuf.get()));
  GdkPixbuf *source = upright ? upright.get() : d.pixbuf.get();
  int w = gdk_pixbuf_get_width(source);
  int h = gdk_pixbuf_get_height(source);
  // The scale is capped at 1, so small pictures are never enlarged. With thumb_side 400, a 1600 x
  // 900 picture gets k = 0.25 and a 400 x 225 thumbnail, while a 300 x 200 picture stays 300 x
  // 200.
  double k = std::min(1.0, static_cast<double>(thumb_side) / std::max(w, h));
  // Rounds to the nearest pixel and keeps at least one, so a 4000 x 2 strip becomes 400 x 1 rather
  // than 400 x 0.
  int tw = std::max(1, static_cast<int>(w * k + 0.5));
  int th = std::max(1, static_cast<int>(h * k + 0.5));
  PixbufPtr thumb = scaled_on_white(source, tw, th);
  // A failed scale or save turns the verdict to not_a_picture, but info keeps the detected values.
  if (!thumb || !save_jpeg(thumb.get(), thumbnail)) d.check.verdict = PictureVerdict::not_a_picture;
  return d.check;
}

bool write_sample_jpeg(const std::filesystem::path &file, int width, int height, std::uint32_t from_rgb,
                       std::uint32_t to_rgb) {
  PixbufPtr pixbuf(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height));
  if (!pixbuf) return false;
  guchar *pixels = gdk_pixbuf_get_pixels(pixbuf.get());
  int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  auto channel = [](std::uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xff); };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // t is 0 at the top-left corner and grows towards 1 at the bottom-right; halfway along the
      // diagonal it is about 0.5.
      double t = static_cast<double>(x + y) / (width + height);
      // Rows are addressed through the rowstride, which can be wider than width * 3.
      guchar *p = pixels + y * stride + x * 3;
      for (int c = 0; c < 3; ++c) {
        // Shifts of 16, 8 and 0 pick red, green and blue out of a 0xRRGGBB value.
        int shift = 16 - 8 * c;
        p[c] = static_cast<guchar>(channel(from_rgb, shift) + t * (channel(to_rgb, shift) - channel(from_rgb, shift)));
      }
    }
  }
  return save_jpeg(pixbuf.get(), file);
}

}  // namespace korvane::server
