// Reading the collation elements of UTF-8 keys, accents in canonical order, and the
// group letter of a key.
#include "charset/collation.h"

#include <algorithm>
#include <array>

#include "charset/utf8.h"

namespace idxfmt {

namespace {

constexpr int rank_shift(int k) { return accent_rank_bits * (accents_per_element - 1 - k); }

}  // namespace

std::size_t accent_length_slow(std::string_view text, std::size_t pos) {
  const utf8_char ch = decode_utf8(text, pos);
  return unicode_record(ch.value).kind == char_kind::accent ? ch.length : 0;
}

uint64_t add_accent(uint64_t packed, uint16_t rank) {
  std::array<uint16_t, accents_per_element> ranks{};
  int count = 0;
  for (int k = 0; k < accents_per_element; ++k) {
    ranks[k] = static_cast<uint16_t>(packed >> rank_shift(k));
    if (ranks[k] != 0) count = k + 1;
  }
  if (count == accents_per_element) return packed;
  const uint8_t cls = accent_rank_class[rank];
  int at = count;
  while (at > 0 && cls != 0 && accent_rank_class[ranks[at - 1]] > cls) --at;
  for (int k = count; k > at; --k) ranks[k] = ranks[k - 1];
  ranks[at] = rank;
  uint64_t out = 0;
  for (int k = 0; k < accents_per_element; ++k) out |= static_cast<uint64_t>(ranks[k]) << rank_shift(k);
  return out;
}

uint32_t composed_letter(uint32_t base, uint32_t accent) {
  for (int k = 0; k < unicode_composition_count; ++k) {
    const letter_composition& c = unicode_compositions[k];
    if (c.base == base && c.accent == accent) return c.letter;
  }
  return 0;
}

void element_cursor::skip_accents() {
  while (const std::size_t length = accent_length(text_, pos_)) pos_ += length;
}

collation_element element_cursor::read(const code_page_tables& t, bool with_accents) {
  const utf8_char ch = decode_utf8(text_, pos_);
  pos_ += ch.length;
  uint32_t c = ch.value;
  const char_record* r = &unicode_record(c);
  // An accent typed right after a letter may spell a letter of its own (е and U+0308
  // for ё): the two are read as that letter.
  if (r->kind == char_kind::letter) {
    if (const std::size_t length = accent_length(text_, pos_)) {
      const uint32_t letter = composed_letter(c, decode_utf8(text_, pos_).value);
      if (letter != 0) {
        c = letter;
        r = &unicode_record(c);
        pos_ += length;
      }
    }
  }
  const bool upper = (r->flags & record_upper) != 0;
  collation_element first{element_place(t, *r, 0, c), r->accents[0], upper};
  collation_element* last = &first;
  if (r->element_count == 2) {
    pending_ = collation_element{element_place(t, *r, 1, c), r->accents[1], upper};
    has_pending_ = true;
    last = &pending_;
  }
  // The accents after the character belong to its last element.
  while (const std::size_t length = accent_length(text_, pos_)) {
    if (with_accents) {
      last->accents = add_accent(last->accents, unicode_record(decode_utf8(text_, pos_).value).accent_rank);
    }
    pos_ += length;
  }
  return first;
}

// Every byte that is no continuation byte begins a character (a lead byte or ASCII is
// never read as part of another character), so the walk back stops at those.
std::size_t shared_walk_start(std::string_view x, std::string_view y) {
  const std::size_t shared = std::min(x.size(), y.size());
  std::size_t k = 0;
  while (k < shared && x[k] == y[k]) ++k;
  auto lead = [](std::string_view t, std::size_t p) {
    return p < t.size() && (static_cast<unsigned char>(t[p]) & 0xC0) != 0x80;
  };
  auto accent_lead_in = [](std::string_view t, std::size_t p) {
    return p < t.size() && accent_lead(static_cast<unsigned char>(t[p]));
  };
  std::size_t p = k;
  for (;;) {
    while (p > 0 && !(lead(x, p) && (p < k || lead(y, p)))) --p;
    if (p == 0 || !(accent_lead_in(x, p) || (p >= k && accent_lead_in(y, p)))) return p;
    --p;
  }
}

uint32_t group_letter(const code_page_tables& t, uint32_t c) {
  if (!t.utf8 || c < 0x80) return t.lower_map[c & 0xFF];
  const char_record& r = unicode_record(c);
  if (r.kind != char_kind::letter) return c;
  return static_cast<uint32_t>(r.group + ((r.flags & record_relative) ? static_cast<int32_t>(c) : 0));
}

uint32_t key_group(const code_page_tables& t, std::string_view key) {
  if (key.empty()) return 0;
  if (!t.utf8) return t.lower_map[static_cast<unsigned char>(key[0])];
  const utf8_char ch = decode_utf8(key, 0);
  uint32_t c = ch.value;
  if (accent_length(key, ch.length) != 0) {
    const uint32_t letter = composed_letter(c, decode_utf8(key, ch.length).value);
    if (letter != 0) c = letter;
  }
  return group_letter(t, c);
}

}  // namespace idxfmt
