// The built-in character sets (CP866 "alt", KOI8-R "koi", CP1251 "win", and UTF-8
// "utf8"): case maps, letter flags and collation weights, their selection and the -z
// swap, and the characters of key texts as each set reads them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "charset/unicode_data.h"
#include "charset/utf8.h"

namespace idxfmt {

// In UTF-8 the Russian letters lie in the Cyrillic block U+0400..U+045F.
inline constexpr uint32_t cyrillic_block_first = 0x400;
inline constexpr std::size_t cyrillic_block_size = 0x60;

struct code_page_tables {
  std::array<uint8_t, 256> upper_map;
  std::array<uint8_t, 256> lower_map;
  std::array<int32_t, 256> letter_flags;  // 1 for each upper-case letter
  std::array<int32_t, 256> sort_weights;
  // The utf8 set reads keys as UTF-8 characters. Its byte tables above hold the ASCII
  // letters only (every byte from 0x80 up maps to itself and is no letter); every other
  // character is found by code point in the Unicode tables (charset/unicode_data.h),
  // whose letters sort by the slot weights below. The block table holds the Russian
  // letters' weights by code point, as the byte tables do in the 8-bit sets. The 8-bit
  // sets never look at the block or slot tables.
  bool utf8 = false;
  std::array<int32_t, cyrillic_block_size> block_sort_weights;  // 0 for a non-letter
  // The weight of each letter slot: Latin a..z 301..326, Russian а..я 401..433 (-z
  // swaps them as it swaps the other weights), letters of other scripts 500, and 0 for
  // the non-letters.
  std::array<int32_t, weight_slot_count> slot_weights;
};

enum class code_page : int { alt = 0, koi = 1, win = 2, utf8 = 3 };
inline constexpr int code_page_count = 4;

// A run's own mutable copy of the sets: -z changes the set in force in place.
struct charset_state {
  std::array<code_page_tables, code_page_count> sets;
  code_page selected = code_page::alt;

  charset_state();
  const code_page_tables& tables() const { return sets[static_cast<int>(selected)]; }
  code_page_tables& tables() { return sets[static_cast<int>(selected)]; }
};

// The pristine built-in tables of one code page.
const code_page_tables& builtin_tables(code_page cp);

void select_code_page(charset_state& cs, code_page cp);
// -z: Latin weights 301..326 gain 100, else Cyrillic 401..433 lose 100, in the set in force.
void swap_letter_order(charset_state& cs);
// Whether the tables order Cyrillic letters before Latin ones (-z given an odd number of
// times while they were in force).
bool cyrillic_first(const code_page_tables& t);

// Key texts character by character. In the 8-bit sets a character is one byte and its
// value is the byte; in the utf8 set it is a UTF-8 character (charset/utf8.h). The
// letters of either kind of set are the case pairs of its tables; every other
// character is its own case form.

// The character that begins at text[pos]; pos must be below text.size().
inline utf8_char char_at(const code_page_tables& t, std::string_view text, std::size_t pos) {
  if (!t.utf8) return {static_cast<unsigned char>(text[pos]), 1};
  return decode_utf8(text, pos);
}

// The first character of a text; 0 for the empty text.
inline uint32_t first_char(const code_page_tables& t, std::string_view text) {
  return text.empty() ? 0 : char_at(t, text, 0).value;
}


// Case forms. In the utf8 set every letter with a case partner in Unicode has one.
inline uint32_t lower_char(const code_page_tables& t, uint32_t c) {
  if (!t.utf8 || c < 0x80) return t.lower_map[c & 0xFF];
  const char_record& r = unicode_record(c);
  return (r.flags & record_upper) ? c + static_cast<uint32_t>(r.other_case) : c;
}

inline uint32_t upper_char(const code_page_tables& t, uint32_t c) {
  if (!t.utf8 || c < 0x80) return t.upper_map[c & 0xFF];
  const char_record& r = unicode_record(c);
  return (r.flags & record_upper) ? c : c + static_cast<uint32_t>(r.other_case);
}

inline bool is_upper_char(const code_page_tables& t, uint32_t c) {
  if (!t.utf8 || c < 0x80) return t.letter_flags[c & 0xFF] != 0;
  return (unicode_record(c).flags & record_upper) != 0;
}

// Appends the bytes of one character.
inline void append_char(const code_page_tables& t, std::string& out, uint32_t c) {
  if (t.utf8) {
    append_utf8(out, c);
  } else {
    out.push_back(static_cast<char>(c));
  }
}

// The number of characters in a text, as the line measure counts them: an accent
// U+0300..U+036F sits on the character before it and is not counted.
inline std::size_t char_count(const code_page_tables& t, std::string_view text) {
  return t.utf8 ? count_utf8_columns(text) : text.size();
}

}  // namespace idxfmt
