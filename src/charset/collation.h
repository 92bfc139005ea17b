// The -utf8 order of characters: every character of a key is read as collation
// elements (the base letters it sorts as, each with its accents and case), and the key
// that a character begins is grouped by its base letter.
//
// What a code point is, for callers outside the comparator:
//   unicode_record(c).kind      letter, accent, symbol or other (charset/unicode_data.h)
//   group_letter(t, c)          the lower-case base letter that groups it: É → e,
//                               ß → s, Ё → ё, ґ → ґ, ά → α; a non-letter is itself
//   upper_char / lower_char     its case partner (charset/code_page.h)
//   is_symbol_char(c)           a key beginning with it is a symbol key
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "charset/code_page.h"
#include "charset/unicode_data.h"

namespace idxfmt {

// One collation element: its place in the order of base letters (non-letters before
// letters), its accents (0 for the plain letter) and its case.
struct collation_element {
  uint32_t place;
  uint64_t accents;
  bool upper;
};

// The place of element k of the character c with record r in the set in force.
inline uint32_t element_place(const code_page_tables& t, const char_record& r, int k, uint32_t c) {
  const int32_t sub = r.sub[k] + ((k == 0 && (r.flags & record_relative)) ? static_cast<int32_t>(c) : 0);
  return (static_cast<uint32_t>(t.slot_weights[r.slot[k]]) << place_shift) |
         static_cast<uint32_t>(sub);
}

// The place of an ASCII character: a letter's weight in the slot position, any other
// character's weight (its code) as it is.
inline uint32_t ascii_place(const code_page_tables& t, uint32_t b) {
  const int32_t w = t.sort_weights[t.lower_map[b]];
  return w < 0x100 ? static_cast<uint32_t>(w) : static_cast<uint32_t>(w) << place_shift;
}

// Adds one accent (by rank) to the packed accents of an element, in canonical order:
// an accent moves before the accents of a higher combining class that precede it. A
// fifth accent is not told apart.
uint64_t add_accent(uint64_t packed, uint16_t rank);

// The letter of its own (Ё, Й, Ї, Ў, Ѓ, Ќ in either case) that base and accent spell, or 0.
uint32_t composed_letter(uint32_t base, uint32_t accent);

// A byte that may begin an accent in UTF-8 (CC and CD for U+0300..U+036F, and the
// leads of the other scripts' marks): where it does not, no accent begins.
inline bool accent_lead(unsigned char b) { return accent_lead_bytes[b]; }

// The length in bytes of the accent that begins at pos, or 0 where none does.
std::size_t accent_length_slow(std::string_view text, std::size_t pos);
inline std::size_t accent_length(std::string_view text, std::size_t pos) {
  if (pos >= text.size() || !accent_lead(static_cast<unsigned char>(text[pos]))) return 0;
  return accent_length_slow(text, pos);
}

// Walks one key's collation elements. An accent belongs to the character before it
// and is read with it; only an accent at the very start of a key stands alone (as a
// non-letter).
class element_cursor {
 public:
  explicit element_cursor(std::string_view text, std::size_t start = 0) : text_(text), pos_(start) {}

  bool at_end() const { return pos_ >= text_.size() && !has_pending_; }
  // A blank character is next (not the second element of a letter).
  bool at_blank() const { return !has_pending_ && pos_ < text_.size() && text_[pos_] == ' '; }
  // Passes the blank and the accents that may follow it.
  void pass_blank() {
    ++pos_;
    skip_accents();
  }

  // The place of the next element. Precondition: !at_end().
  uint32_t next_place(const code_page_tables& t) {
    if (has_pending_) {
      has_pending_ = false;
      return pending_.place;
    }
    const auto b = static_cast<unsigned char>(text_[pos_]);
    if (b < 0x80) {
      ++pos_;
      if (pos_ < text_.size() && accent_lead(static_cast<unsigned char>(text_[pos_]))) {
        skip_accents();
      }
      return ascii_place(t, b);
    }
    return read(t, false).place;
  }

  // The next element with its accents and case. Precondition: !at_end().
  collation_element next(const code_page_tables& t) {
    if (has_pending_) {
      has_pending_ = false;
      return pending_;
    }
    return read(t, true);
  }

 private:
  collation_element read(const code_page_tables& t, bool with_accents);
  void skip_accents();

  std::string_view text_;
  std::size_t pos_ = 0;
  // The second element of a character that sorts as two letters.
  bool has_pending_ = false;
  collation_element pending_{};
};

// Where two keys' element walks can begin instead of at their first bytes: a character
// start up to which both keys hold the same bytes, and at which neither holds an
// accent, so that every element before it is the same in both.
std::size_t shared_walk_start(std::string_view x, std::string_view y);

// The letter that groups a key beginning with character c (its first character, an
// accent after it not included): the lower-case base letter; a non-letter is itself.
uint32_t group_letter(const code_page_tables& t, uint32_t c);

// The group letter of a key: its first character (with an accent after it that spells
// a letter of its own, such as е and U+0308 for ё), as group_letter; 0 for the empty key.
uint32_t key_group(const code_page_tables& t, std::string_view key);

// A key that begins with this character (beyond ASCII) is a symbol key: punctuation,
// symbols and spaces.
inline bool is_symbol_char(uint32_t c) { return unicode_record(c).kind == char_kind::symbol; }

}  // namespace idxfmt
