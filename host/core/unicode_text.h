#pragma once
// Code-point level helpers for the address rules: UTF-8 decoding, white space, decimal digits.
#include <string>
#include <string_view>

namespace korvane {

// Invalid bytes decode as U+FFFD, one per byte.
std::u32string decode_utf8(std::string_view text);
std::string encode_utf8(std::u32string_view text);

bool is_unicode_space(char32_t c);
// Value 0-9 of a Unicode decimal digit (general category Nd), or -1.
int decimal_digit_value(char32_t c);

}  // namespace korvane
