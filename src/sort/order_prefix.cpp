// Prefixes of the order: a class byte, then a number's value or the ranks of the first
// characters the comparison walk meets.
#include "sort/order_prefix.h"

#include <algorithm>
#include <array>

#include "sort/letter_walk.h"

namespace idxfmt {

namespace {

// Whether the first seven bytes of a key (all of a shorter one) are ASCII.
bool ascii_head(std::string_view key) {
  const std::size_t n = std::min<std::size_t>(key.size(), 7);
  for (std::size_t k = 0; k < n; ++k) {
    if (static_cast<unsigned char>(key[k]) >= 0x80) return false;
  }
  return true;
}

}  // namespace

order_prefixes::order_prefixes(const order_context& ctx, bool enabled)
    : german_sort_(ctx.german_sort), letter_order_(ctx.letter_order),
      enabled_(enabled && !(ctx.letter_order && ctx.tables.utf8)), utf8_(ctx.tables.utf8),
      tables_(ctx.tables) {
  if (utf8_) {
    build_utf8_ranks();
    return;
  }
  // Rank every folded byte by its weight: distinct folded bytes have distinct weights,
  // so equal ranks mean equal folded bytes and the ranks order as the weights do.
  std::array<int32_t, 256> folded_weight{};
  for (int b = 0; b < 256; ++b) folded_weight[b] = ctx.tables.sort_weights[ctx.tables.lower_map[b]];
  std::array<int32_t, 256> sorted = folded_weight;
  std::sort(sorted.begin(), sorted.end());
  auto last = std::unique(sorted.begin(), sorted.end());
  for (int b = 0; b < 256; ++b) {
    rank_[b] = static_cast<uint8_t>(std::lower_bound(sorted.begin(), last, folded_weight[b]) -
                                    sorted.begin());
  }
}

// The top byte orders the classes as compare_keys does; the other seven bytes hold the
// number's value, or the ranks of the first seven bytes padded with zeros. Whenever two
// prefixes differ, compare_keys on the two keys has the same sign; equal prefixes
// decide nothing.
uint64_t order_prefixes::of(std::string_view key, int32_t key_class_of_key) const {
  if (!enabled_ || key.empty()) return 0;
  const int32_t c = key_class_of_key;
  const uint64_t klass = class_byte(key, c);
  uint64_t rest = 0;
  if (c >= 0) {
    rest = number_rest(key);
  } else if (utf8_ && !ascii_head(key)) {
    rest = utf8_ranks(key);
  } else if (letter_order_) {
    rest = letter_order_ranks(key);
  } else {
    // A byte is a character here: one of an 8-bit set, or ASCII in UTF-8.
    const auto* b = reinterpret_cast<const unsigned char*>(key.data());
    if (key.size() >= 7) {
      rest = uint64_t{rank_[b[0]]} << 48 | uint64_t{rank_[b[1]]} << 40 |
             uint64_t{rank_[b[2]]} << 32 | uint64_t{rank_[b[3]]} << 24 |
             uint64_t{rank_[b[4]]} << 16 | uint64_t{rank_[b[5]]} << 8 | rank_[b[6]];
    } else {
      for (std::size_t k = 0; k < key.size(); ++k) rest |= uint64_t{rank_[b[k]]} << (48 - 8 * k);
    }
  }
  return (klass << 56) | rest;
}

// --lang: below the class byte, the first seven bytes of the collation key, padded
// with zeros (a collation key holds no zero byte before its end, so a shorter key that
// is the start of a longer one comes first, as it does in the full comparison).
uint64_t order_prefixes::of_collated(std::string_view key, int32_t klass,
                                     std::string_view collation_key) const {
  if (key.empty()) return 0;
  uint64_t rest = 0;
  if (klass >= 0) {
    rest = number_rest(key);
  } else {
    const std::size_t n = std::min<std::size_t>(collation_key.size(), 7);
    for (std::size_t k = 0; k < n; ++k) {
      rest |= uint64_t{static_cast<unsigned char>(collation_key[k])} << (48 - 8 * k);
    }
  }
  return (class_byte(key, klass) << 56) | rest;
}

// The order of the classes: symbols (those beginning with a digit last), numbers and
// letter keys; numbers last with german_sort.
uint64_t order_prefixes::class_byte(std::string_view key, int32_t c) const {
  if (c >= 0) return german_sort_ ? 4 : 3;
  if (c == key_class_symbol) return (key[0] >= '0' && key[0] <= '9') ? 2 : 1;
  return german_sort_ ? 3 : 4;
}

// A number's value in 56 bits; one too long to hold exactly saturates, and equal
// saturated prefixes go to the full comparison.
uint64_t order_prefixes::number_rest(std::string_view key) {
  uint64_t rest = 0;
  constexpr uint64_t rest_max = (uint64_t{1} << 56) - 1;
  for (char ch : key) {
    rest = rest * 10 + static_cast<uint64_t>(ch - '0');
    if (rest > rest_max / 10) {
      rest = rest_max;
      std::size_t significant = key.find_first_not_of('0');
      if (significant == std::string_view::npos || key.size() - significant < 17) {
        rest = 0;
        for (char d : key) rest = rest * 10 + static_cast<uint64_t>(d - '0');
      }
      break;
    }
  }
  return rest;
}

// letter_order, 8-bit sets: the ranks of the first seven characters that
// compare_weighted's walk compares, padded with zeros. The walk passes one blank of a
// key before each character, whatever the other key holds, so the characters it
// compares are the key's own, and a key whose characters run out first comes first.
uint64_t order_prefixes::letter_order_ranks(std::string_view key) const {
  const auto* b = reinterpret_cast<const unsigned char*>(key.data());
  byte_walk walk{key};
  uint64_t rest = 0;
  int slots = 0;
  for (; slots < 7 && walk_step(walk) == walk_character; ++walk.at, ++slots) {
    rest = rest << 8 | rank_[b[walk.at]];
  }
  return rest << (8 * (7 - slots));
}

// UTF-8: every place that a character of ASCII or of the Cyrillic alphabets takes is
// known and has a rank of its own. Every other place lies above the known places of its
// slot (a non-letter beyond ASCII, a Latin or Cyrillic letter without a base letter, a
// letter of another script), in the gap that begins at sub-place 0x80 of the slot; each
// such gap has one rank. A gap's rank does not tell its places apart, so the ranks of a
// key stop after the first of them.
void order_prefixes::build_utf8_ranks() {
  const code_page_tables& t = tables_;
  std::vector<std::pair<uint32_t, bool>> places;  // place, is a gap
  for (uint32_t c = 0; c < 0x80; ++c) places.emplace_back(ascii_place(t, c), false);
  for (uint32_t c = 0x400; c < 0x500; ++c) {
    const char_record& r = unicode_record(c);
    if (r.kind == char_kind::letter && r.element_count == 1 && !(r.flags & record_relative)) {
      places.emplace_back(element_place(t, r, 0, c), false);
    }
  }
  for (int32_t w : t.slot_weights) {
    places.emplace_back((static_cast<uint32_t>(w) << place_shift) | utf8_gap_sub, true);
  }
  std::sort(places.begin(), places.end());
  places.erase(std::unique(places.begin(), places.end(),
                           [](const auto& a, const auto& b) { return a.first == b.first; }),
               places.end());
  if (places.size() >= 255) {
    enabled_ = false;  // no room for the ranks: every prefix decides nothing
    return;
  }
  for (std::size_t k = 0; k < places.size(); ++k) {
    utf8_places_.push_back(places[k].first);
    utf8_place_ranks_.push_back(static_cast<uint8_t>(k + 1));
  }
  for (uint32_t b = 0; b < 0x80; ++b) {
    bool gap = false;
    rank_[b] = utf8_rank(ascii_place(t, b), gap);
  }
  // Indexed by the lead byte's last bit and the whole second byte: a second byte that is
  // no continuation byte gives 0 too.
  for (uint32_t k = 0; k < 0x80; ++k) {
    const uint32_t c = 0x400 + k;
    const char_record& r = unicode_record(c);
    bool gap = false;
    const uint8_t rank = utf8_rank(element_place(t, r, 0, c), gap);
    // Letters that read as two elements, and gaps, take the general way.
    cyrillic_rank_[((k >> 6) << 8) | 0x80 | (k & 0x3F)] = (r.element_count == 1 && !gap) ? rank : 0;
  }
}

// The rank of a place; gap is set when the place is not a known one.
uint8_t order_prefixes::utf8_rank(uint32_t place, bool& gap) const {
  auto it = std::upper_bound(utf8_places_.begin(), utf8_places_.end(), place);
  // The least place, 0, is known, so there is always one at or below.
  const std::size_t k = static_cast<std::size_t>(it - utf8_places_.begin()) - 1;
  // A place at the very start of a gap (U+0080, the first letter after a slot's letters)
  // shares the gap's rank with the places above it: it is no known place either.
  gap = utf8_places_[k] != place || (place & ((1u << place_shift) - 1)) == utf8_gap_sub;
  return utf8_place_ranks_[k];
}

// The ranks of the first seven collation elements, padded with zeros, stopping after
// the first element in a gap. ASCII and the two-byte Cyrillic letters take table
// lookups; the first other character hands the rest of the key to the element cursor.
uint64_t order_prefixes::utf8_ranks(std::string_view key) const {
  uint64_t rest = 0;
  std::size_t pos = 0;
  int slots = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(key.data());
  const std::size_t n = key.size();
  std::size_t last = 0;  // where the last character read began
  while (slots < 7 && pos < n) {
    const unsigned char b = p[pos];
    uint8_t r;
    std::size_t next;
    if (b < 0x80) {
      r = rank_[b];
      next = pos + 1;
    } else if ((b & 0xFE) == 0xD0 && pos + 1 < n) {
      r = cyrillic_rank_[((b & 1u) << 8) | p[pos + 1]];
      if (r == 0) break;
      next = pos + 2;
    } else {
      break;
    }
    rest = (rest << 8) | r;
    ++slots;
    last = pos;
    pos = next;
  }
  // An accent after the last character read belongs to it and may spell a letter of its
  // own with it (е and U+0308 for ё): that character takes the general way too. Every
  // earlier one was followed by a character read here, so by no accent.
  if (slots > 0 && pos < n && accent_lead(p[pos])) {
    rest >>= 8;
    --slots;
    pos = last;
  }
  if (slots < 7 && pos < n) {
    element_cursor cur(key.substr(pos));
    while (slots < 7 && !cur.at_end()) {
      bool gap = false;
      const uint8_t r = utf8_rank(cur.next_place(tables_), gap);
      rest = (rest << 8) | r;
      ++slots;
      if (gap) break;
    }
  }
  return rest << (8 * (7 - slots));
}
}  // namespace idxfmt
