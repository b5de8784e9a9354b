/*
 * Tests the UTF-8 helpers and the player id check against tables of valid and broken byte
 * sequences.
 */
#include "api_support.h"

#include <gtest/gtest.h>

using namespace korvane::server;

TEST(Utf8, ValidityAndLength) {
  struct {
    std::string text;
    bool valid;
    std::int64_t length;
  } cases[] = {
      {"", true, 0},
      {"abc", true, 3},
      {"玩家", true, 2},
      {"\xF0\x9F\x98\x80", true, 1},  // one emoji, four bytes
      {"\xC3", false, 1},             // cut short
      {"\xC0\xAF", false, 2},         // overlong "/"
      {"\xE0\x80\xAF", false, 3},     // overlong "/"
      {"\xED\xA0\x80", false, 3},     // surrogate
      {"\xF4\x90\x80\x80", false, 4}, // above U+10FFFF
      {"\xFF", false, 1},
      {"a\x80", false, 1},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(is_valid_utf8(c.text), c.valid) << "text of " << c.text.size() << " bytes: " << c.text;
    // Length is compared only for valid text, so the lengths given for broken cases are never
    // checked.
    if (c.valid) {
      EXPECT_EQ(utf8_length(c.text), c.length) << c.text;
    }
  }
}

TEST(PlayerId, RefusesEmptyPaddedLongOrBrokenIds) {
  EXPECT_EQ(checked_player_id("1000001"), "1000001");
  // Sixty-four characters is the longest id accepted: 65 throws, as do an empty id, a leading or
  // trailing space and a cut-short UTF-8 byte.
  EXPECT_EQ(checked_player_id(std::string(64, 'x')), std::string(64, 'x'));
  for (const std::string &bad : {std::string(), std::string(" 1"), std::string("1 "), std::string(65, 'x'),
                                std::string("\xC3")}) {
    EXPECT_THROW(checked_player_id(bad), RequestError) << "id: [" << bad << "]";
  }
}
