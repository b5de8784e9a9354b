/*
 * Tests accepts_gzip against a table of Accept-Encoding headers and checks gzip_compress by
 * inflating its output with zlib.
 */
#include "compression.h"

#include <gtest/gtest.h>
#include <zlib.h>

using namespace korvane::server;

// Coding names match regardless of case, and a zero quality in any written form refuses. "*"
// counts as gzip unless gzip itself is given q=0, and a name that merely contains "gzip" does not
// count.
TEST(AcceptsGzip, ReadsCodingsAndQualities) {
  struct {
    const char *header;
    bool accepted;
  } cases[] = {
      {"gzip", true},
      {"gzip, deflate, br", true},
      {"br, GZIP", true},
      {"deflate, gzip;q=0.5", true},
      {"gzip;q=0", false},
      {"gzip; q=0.000", false},
      {"*", true},
      {"*;q=0", false},
      {"*, gzip;q=0", false},
      {"br", false},
      {"identity", false},
      {"x-gzip-like", false},
      {"", false},
  };
  for (const auto &c : cases) EXPECT_EQ(accepts_gzip(c.header), c.accepted) << "Accept-Encoding: " << c.header;
}

TEST(GzipCompress, RoundTripsThroughZlib) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "{\"player_id\":\"" + std::to_string(i) + "\",\"online\":true},";
  std::string packed = gzip_compress(text);
  // Two thousand near-identical records have to shrink below a fifth of their size.
  ASSERT_LT(packed.size(), text.size() / 5);
  // The output buffer is exactly the original size, so reaching Z_STREAM_END also shows that
  // nothing longer came out.
  std::string unpacked(text.size(), '\0');
  z_stream zs{};
  // Window bits 15 + 16 make zlib expect a gzip header and trailer instead of the zlib format.
  ASSERT_EQ(inflateInit2(&zs, 15 + 16), Z_OK);
  zs.next_in = reinterpret_cast<Bytef *>(packed.data());
  zs.avail_in = static_cast<uInt>(packed.size());
  zs.next_out = reinterpret_cast<Bytef *>(unpacked.data());
  zs.avail_out = static_cast<uInt>(unpacked.size());
  EXPECT_EQ(inflate(&zs, Z_FINISH), Z_STREAM_END);
  inflateEnd(&zs);
  EXPECT_EQ(unpacked, text);
}
