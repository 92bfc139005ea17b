// Writing UTF-8 characters back and counting them.
#include "charset/utf8.h"

#include "base/bytes.h"

namespace idxfmt {

void append_utf8(std::string& out, uint32_t value) {
  if (value >= lone_byte_base) {
    out.push_back(static_cast<char>(value - lone_byte_base));
  } else if (value < 0x80) {
    out.push_back(static_cast<char>(value));
  } else if (value < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (value >> 6)));
    out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
  } else if (value < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (value >> 12)));
    out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (value >> 18)));
    out.push_back(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
  }
}

namespace {

// Counts the characters of a text that begin at at or later and before stop, or only
// those that take a column of their own (the accents U+0300..U+036F, two-byte
// sequences CC 80..BF and CD 80..AF, do not). Each character is read whole from the
// text, also past stop; at is left after the last one counted.
template <bool columns>
std::size_t count_chars(std::string_view text, std::size_t& at, std::size_t stop) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t count = 0;
  std::size_t pos = at;
  while (pos < stop) {
    // A run of ASCII at once, then the two-byte sequences of most alphabets without
    // the full decoder.
    const std::size_t ascii = ascii_prefix_length(p + pos, p + stop);
    pos += ascii;
    count += ascii;
    if (pos >= stop) break;
    const unsigned char b = p[pos];
    if (b < 0x80) {
      ++pos;
    } else if (b >= 0xC2 && b <= 0xDF && pos + 1 < size && (p[pos + 1] & 0xC0) == 0x80) {
      const bool accent = b == 0xCC || (b == 0xCD && p[pos + 1] <= 0xAF);
      pos += 2;
      if (columns && accent) continue;
    } else {
      pos += decode_utf8(text, pos).length;
    }
    ++count;
  }
  at = pos;
  return count;
}

}  // namespace

std::size_t count_utf8_chars(std::string_view text) {
  std::size_t pos = 0;
  return count_chars<false>(text, pos, text.size());
}

std::size_t count_utf8_columns(std::string_view text) {
  std::size_t pos = 0;
  return count_chars<true>(text, pos, text.size());
}

std::size_t count_utf8_columns_from(std::string_view text, std::size_t& pos, std::size_t stop) {
  return count_chars<true>(text, pos, stop);
}

}  // namespace idxfmt
