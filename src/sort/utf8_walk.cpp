// The table walk of -utf8 comparisons: the place of every ASCII and every two-byte
// character that reads as one collation element, found once per run.
#include "sort/utf8_walk.h"

#include <cstring>

#include "base/bytes.h"
#include "charset/collation.h"
#include "charset/unicode_data.h"

namespace idxfmt {

namespace {

// The length of the accent that begins at i, or 0.
std::size_t accent_at(const unsigned char* p, std::size_t n, std::size_t i) {
  return accent_length(std::string_view(reinterpret_cast<const char*>(p), n), i);
}

}  // namespace

utf8_walk_table::utf8_walk_table(const code_page_tables& t) {
  for (uint32_t b = 0; b < 0x80; ++b) ascii_[b] = ascii_place(t, b);
  for (uint32_t c = 0; c < 0x800; ++c) {
    two_byte_[c] = unknown;
    // Overlong forms (leads C0, C1) are no characters; accents belong to the character
    // before them; a character that sorts as two letters has two elements.
    if (c < 0x80) continue;
    const char_record& r = unicode_record(c);
    if (r.kind == char_kind::accent || r.element_count != 1) continue;
    two_byte_[c] = element_place(t, r, 0, c);
  }
}

bool utf8_walk_table::read(const unsigned char* p, std::size_t n, std::size_t& i,
                           uint32_t& place) const {
  const unsigned char b = p[i];
  if (b < 0x80) {
    place = ascii_[b];
    ++i;
  } else {
    if (b < 0xC2 || b > 0xDF || i + 1 >= n || (p[i + 1] & 0xC0) != 0x80) return false;
    place = two_byte_[((b & 0x1Fu) << 6) | (p[i + 1] & 0x3Fu)];
    if (place == unknown) return false;
    i += 2;
  }
  // An accent after the character is read with it and may make it another letter.
  return accent_at(p, n, i) == 0;
}

bool utf8_walk_table::compare(std::string_view x, std::string_view y, int& result) const {
  const auto* px = reinterpret_cast<const unsigned char*>(x.data());
  const auto* py = reinterpret_cast<const unsigned char*>(y.data());
  const std::size_t nx = x.size();
  const std::size_t ny = y.size();
  std::size_t k = shared_prefix_length(px, py, nx < ny ? nx : ny);
  // Equal bytes before a character start read as equal places, as long as no accent
  // at that start joins the character before it.
  auto continuation = [](const unsigned char* p, std::size_t n, std::size_t at) {
    return at < n && (p[at] & 0xC0) == 0x80;
  };
  while (k > 0 && (continuation(px, nx, k) || continuation(py, ny, k))) --k;
  if (accent_at(px, nx, k) != 0 || accent_at(py, ny, k) != 0) return false;
  std::size_t i = k;
  std::size_t j = k;
  for (;;) {
    if (i == nx) {
      if (j == ny) return false;  // equal places: the tie-breaks decide
      result = -1;
      return true;
    }
    if (j == ny) {
      result = 1;
      return true;
    }
    uint32_t a, b;
    if (!read(px, nx, i, a) || !read(py, ny, j, b)) return false;
    if (a != b) {
      result = a < b ? -1 : 1;
      return true;
    }
  }
}

}  // namespace idxfmt
