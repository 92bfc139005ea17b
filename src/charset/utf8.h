// UTF-8 characters of key texts: a well-formed sequence of one to four bytes is one
// character; any byte that does not begin a well-formed sequence is a character by itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace idxfmt {

// A character read from a text: its value and the number of bytes it takes.
// A well-formed sequence gives its code point (at most U+10FFFF, never a surrogate);
// a lone byte that begins no well-formed sequence gives lone_byte_base plus the byte,
// a value no code point has, so every distinct character has a distinct value.
struct utf8_char {
  uint32_t value;
  uint32_t length;
};

inline constexpr uint32_t lone_byte_base = 0x110000;

// U+FEFF in UTF-8: at the very start of a file, a mark that the text is UTF-8 (some
// editors and tools write one), which -utf8 passes over.
inline constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// The text without a byte-order mark at its start.
inline std::string_view after_byte_order_mark(std::string_view text) {
  return text.starts_with(byte_order_mark) ? text.substr(byte_order_mark.size()) : text;
}

// The bytes of the longest well-formed sequence: no character read from a text looks
// further ahead than this.
inline constexpr std::size_t utf8_longest = 4;

// The character that begins at text[pos]; pos must be below text.size(). Reads no byte
// at or past the end of the text.
inline utf8_char decode_utf8(std::string_view text, std::size_t pos) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + pos;
  const std::size_t left = text.size() - pos;
  const uint32_t b0 = p[0];
  if (b0 < 0x80) return {b0, 1};
  auto continuation = [](uint32_t b) { return (b & 0xC0) == 0x80; };
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    if (left >= 2 && continuation(p[1])) return {((b0 & 0x1F) << 6) | (p[1] & 0x3Fu), 2};
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (left >= 3 && continuation(p[1]) && continuation(p[2])) {
      // E0 needs A0..BF next (no overlong form); ED needs 80..9F (no surrogate).
      const bool second_ok = b0 == 0xE0 ? p[1] >= 0xA0 : (b0 == 0xED ? p[1] <= 0x9F : true);
      if (second_ok) {
        return {((b0 & 0x0F) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu), 3};
      }
    }
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (left >= 4 && continuation(p[1]) && continuation(p[2]) && continuation(p[3])) {
      // F0 needs 90..BF next (no overlong form); F4 needs 80..8F (at most U+10FFFF).
      const bool second_ok = b0 == 0xF0 ? p[1] >= 0x90 : (b0 == 0xF4 ? p[1] <= 0x8F : true);
      if (second_ok) {
        return {((b0 & 0x07) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) |
                    (p[3] & 0x3Fu),
                4};
      }
    }
  }
  return {lone_byte_base + b0, 1};
}

// Appends the bytes of a character value: the UTF-8 form of a code point, or the lone
// byte itself.
void append_utf8(std::string& out, uint32_t value);

// The number of characters in a text.
std::size_t count_utf8_chars(std::string_view text);
// The number of characters in a text that take a column of their own: the combining
// accents U+0300..U+036F sit on the character before them and are not counted.
std::size_t count_utf8_columns(std::string_view text);
// The same for the characters that begin at pos or later and before stop (pos <= stop <=
// text.size()), each read whole from the text; pos is left after the last one counted.
// A text that grows at its end can so be counted piece by piece.
std::size_t count_utf8_columns_from(std::string_view text, std::size_t& pos, std::size_t stop);

}  // namespace idxfmt
