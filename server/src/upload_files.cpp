/*
 * Maps request paths and new uploads onto the uploads folder. resolve checks each "/"-separated
 * segment and requires a picture extension. It then canonicalises the path, symbolic links
 * included, and requires the result to stay under the canonical root. store_picture names files
 * from a random token, writes the thumbnail through check_and_thumbnail before the original, and
 * removes what it wrote after a failed check or write. remove_picture and emoji_names reuse
 * resolve or the same segment and extension rules.
 */
#include "upload_files.h"

#include "secrets.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <system_error>

namespace korvane::server {

namespace fs = std::filesystem;

namespace {

struct PictureType {
  const char *extension;
  const char *content_type;
};
// Extensions are compared after lowercasing, so ".PNG" matches, and both .jpg and .jpeg map to
// image/jpeg.
constexpr std::array<PictureType, 6> kPictureTypes{{{".jpg", "image/jpeg"},
                                                    {".jpeg", "image/jpeg"},
                                                    {".png", "image/png"},
                                                    {".gif", "image/gif"},
                                                    {".webp", "image/webp"},
                                                    {".bmp", "image/bmp"}}};

bool is_ascii_alnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string lower(std::string s) {
  // Lowers ASCII only, whatever the locale; other bytes, UTF-8 included, pass through unchanged.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : static_cast<char>(c); });
  return s;
}

// A segment may not be empty, ".", "..", hidden, or carry separators or control bytes.
bool is_plain_segment(std::string_view seg) {
  // Rejecting a leading dot also rejects "." and "..". A "/" never reaches here because
  // split_segments cuts on it.
  if (seg.empty() || seg.front() == '.') return false;
  return std::none_of(seg.begin(), seg.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f || c == '\\' || c == ':'; });
}

// Keeps empty segments: "a//b" gives "a", "" and "b", and a trailing slash adds a final empty
// segment, which is_plain_segment then rejects.
std::vector<std::string_view> split_segments(std::string_view path) {
  std::vector<std::string_view> segs;
  size_t start = 0;
  while (true) {
    size_t slash = path.find('/', start);
    segs.push_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return segs;
}

// Compares whole path elements rather than text, so a root /srv/up does not contain /srv/upload/x.
bool is_inside(const fs::path &root, const fs::path &candidate) {
  auto r = root.begin(), c = candidate.begin();
  for (; r != root.end(); ++r, ++c) {
    if (c == candidate.end() || *r != *c) return false;
  }
  return true;
}

// "chat/ab.png" gives "chat/ab_t.jpg", the name store_picture gives its thumbnail.
fs::path thumbnail_of(const fs::path &file) {
  fs::path thumb = file;
  thumb.replace_extension();
  thumb += "_t.jpg";
  return thumb;
}

}  // namespace

// weakly_canonical puts root_ in the same form as the canonical paths that is_inside compares it
// with.
UploadsFolder::UploadsFolder(fs::path root) : root_(fs::weakly_canonical(root)) {}

std::optional<fs::path> UploadsFolder::resolve(std::string_view relative) const {
  // Empty paths and paths over 512 bytes are refused before any filesystem access.
  if (relative.empty() || relative.size() > 512) return std::nullopt;
  fs::path candidate = root_;
  for (auto seg : split_segments(relative)) {
    if (!is_plain_segment(seg)) return std::nullopt;
    candidate /= fs::path(std::string(seg));
  }
  if (picture_content_type(candidate).empty()) return std::nullopt;
  std::error_code ec;
  // Symbolic links inside the folder must not lead out of it either.
  fs::path real = fs::canonical(candidate, ec);
  // canonical fails for a file that does not exist, so such paths come back empty through ec.
  if (ec || !is_inside(root_, real) || !fs::is_regular_file(real, ec)) return std::nullopt;
  return real;
}

StoredPicture UploadsFolder::store_picture(std::string_view folder, std::string_view bytes,
                                           std::int64_t max_pixels) const {
  StoredPicture out;
  fs::path dir = root_ / std::string(folder);
  fs::create_directories(dir);
  // random_token yields 64 hex digits, and the first 32 form the stem, so a stored name is 32 hex
  // digits plus the detected extension.
  std::string stem = random_token().substr(0, 32);
  fs::path thumb = dir / (stem + "_t.jpg");
  // The thumbnail is written first; a rejected picture has its thumbnail removed, and the original
  // is never written.
  PictureCheck check = check_and_thumbnail(bytes, max_pixels, thumb);
  out.verdict = check.verdict;
  if (check.verdict != PictureVerdict::ok) {
    std::error_code ec;
    fs::remove(thumb, ec);
    return out;
  }
  std::string name = stem + "." + check.info.extension;
  fs::path file = dir / name;
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  stream.close();
  // A failed write removes both files and throws, so no half-stored pair remains.
  if (!stream) {
    std::error_code ec;
    fs::remove(file, ec);
    fs::remove(thumb, ec);
    throw std::runtime_error("cannot write " + file.string());
  }
  // relative always uses "/", whatever the platform separator.
  out.relative = std::string(folder) + "/" + name;
  return out;
}

void UploadsFolder::remove_picture(std::string_view relative) const {
  auto file = resolve(relative);
  if (!file) return;
  std::error_code ec;
  // The thumbnail goes first, and errors from either removal are ignored.
  fs::remove(thumbnail_of(*file), ec);
  fs::remove(*file, ec);
}

std::vector<std::string> UploadsFolder::emoji_names() const {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto &entry : fs::directory_iterator(root_ / "biaoqing", ec)) {
    std::string name = entry.path().filename().string();
    // Hidden names and non-regular entries are skipped, and a missing biaoqing folder yields an
    // empty list.
    if (!is_plain_segment(name) || !entry.is_regular_file(ec)) continue;
    if (picture_content_type(entry.path()).empty()) continue;
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string picture_content_type(const fs::path &file) {
  std::string ext = lower(file.extension().string());
  for (const auto &t : kPictureTypes)
    if (ext == t.extension) return t.content_type;
  return {};
}

std::string upload_url(std::string_view base, std::string_view relative) {
  static const char *hex = "0123456789ABCDEF";
  std::string url(base);
  url += "/uploads/";
  for (unsigned char c : relative) {
    // Unreserved characters and "/" stay, so segments keep their separators. Every other byte,
    // each UTF-8 byte included, becomes %XX in upper-case hex; for example, a space becomes %20.
    if (is_ascii_alnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += hex[c >> 4];
      url += hex[c & 15];
    }
  }
  return url;
}

}  // namespace korvane::server
