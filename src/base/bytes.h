// Byte primitives: loading a word, copying and comparing a short text as two words,
// finding the first byte of a set, the length of an ASCII or a two-byte UTF-8 prefix.
// Every vector instruction and every word-at-a-time trick of the program lives here;
// the stages call these by name and never read bytes as words themselves.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace idxfmt {

// ---- Words ----

// The eight bytes at at, in the processor's byte order (at needs no alignment).
inline uint64_t load_word(const void* at) {
  uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// The n bytes at at (n < 8) as the first bytes of a word whose other bytes are zero.
inline uint64_t load_partial_word(const void* at, std::size_t n) {
  uint64_t word = 0;
  std::memcpy(&word, at, n);
  return word;
}

// The sum of the eight bytes of a word: the bytes summed in pairs, then the four pair
// sums by one multiplication.
inline std::size_t byte_sum(uint64_t word) {
  constexpr uint64_t even_bytes = 0x00FF00FF00FF00FFull;
  const uint64_t pairs = (word & even_bytes) + ((word >> 8) & even_bytes);
  return static_cast<std::size_t>((pairs * 0x0001000100010001ull) >> 48);
}

// A hash of a text: its words and length mixed, every bit of the result depending on
// every byte (for hash tables that take their slot from any part of it).
inline uint64_t hash_bytes(std::string_view t) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ t.size();
  std::size_t k = 0;
  for (; k + 8 <= t.size(); k += 8) {
    h = (h ^ load_word(t.data() + k)) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  const uint64_t w = load_partial_word(t.data() + k, t.size() - k);
  // The last word and the length, then every bit of the word spread over the slot bits.
  h ^= w;
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 33);
}

// Asks the processor for the cache line that holds at, ahead of its use (only a hint:
// nothing is read).
inline void prefetch(const void* at) { __builtin_prefetch(at); }

// ---- Short texts ----

namespace bytes_detail {

// n bytes (sizeof(Word) to 2 * sizeof(Word)) read as their first and their last word,
// which may overlap.
template <class Word>
inline bool same_head_and_tail(const char* x, const char* y, std::size_t n) {
  Word head_x, head_y, tail_x, tail_y;
  std::memcpy(&head_x, x, sizeof(Word));
  std::memcpy(&head_y, y, sizeof(Word));
  std::memcpy(&tail_x, x + n - sizeof(Word), sizeof(Word));
  std::memcpy(&tail_y, y + n - sizeof(Word), sizeof(Word));
  return head_x == head_y && tail_x == tail_y;
}

template <class Word>
inline void copy_head_and_tail(char* to, const char* from, std::size_t n) {
  Word head, tail;
  std::memcpy(&head, from, sizeof(Word));
  std::memcpy(&tail, from + n - sizeof(Word), sizeof(Word));
  std::memcpy(to, &head, sizeof(Word));
  std::memcpy(to + n - sizeof(Word), &tail, sizeof(Word));
}

}  // namespace bytes_detail

// Whether the n bytes at x and y are the same. Up to 16 bytes are read as two words
// each, texts of 8 to 16 bytes (the most common keys) tested first; 17 to 32 bytes (keys
// in UTF-8 take two bytes a letter) as their first and last sixteen.
inline bool same_bytes(const char* x, const char* y, std::size_t n) {
  if (n >= 8 && n <= 16) return bytes_detail::same_head_and_tail<uint64_t>(x, y, n);
  if (n >= 4 && n < 8) return bytes_detail::same_head_and_tail<uint32_t>(x, y, n);
  if (n > 16 && n <= 32) {
    return bytes_detail::same_head_and_tail<uint64_t>(x, y, 16) &&
           bytes_detail::same_head_and_tail<uint64_t>(x + n - 16, y + n - 16, 16);
  }
  return n == 0 || std::memcmp(x, y, n) == 0;
}

// How many bytes two texts share from their start, of their first n: sixteen at a time
// where the processor compares them at once, then eight, then one.
inline std::size_t shared_prefix_length(const unsigned char* x, const unsigned char* y,
                                        std::size_t n) {
  std::size_t k = 0;
#if defined(__SSE2__)
  while (k + 16 <= n) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + k));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + k));
    const unsigned differ = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b))) & 0xFFFFu;
    if (differ != 0) return k + static_cast<std::size_t>(std::countr_zero(differ));
    k += 16;
  }
#endif
  while (k + 8 <= n && load_word(x + k) == load_word(y + k)) k += 8;
  while (k < n && x[k] == y[k]) ++k;
  return k;
}

// Copies n bytes (at most 16) from from to to, which may not overlap: two words, which
// may overlap each other, from 4 bytes up; below that the first, middle and last byte.
// Exactly the n bytes at to are written.
inline void copy_short(char* to, const char* from, std::size_t n) {
  if (n >= 8) {
    bytes_detail::copy_head_and_tail<uint64_t>(to, from, n);
  } else if (n >= 4) {
    bytes_detail::copy_head_and_tail<uint32_t>(to, from, n);
  } else if (n > 0) {
    const char first = from[0];
    const char middle = from[n / 2];
    const char last = from[n - 1];
    to[0] = first;
    to[n / 2] = middle;
    to[n - 1] = last;
  }
}

// Copies n bytes; a short text as copy_short does.
inline void copy_bytes(char* to, const char* from, std::size_t n) {
  if (n > 16) {
    std::memcpy(to, from, n);
  } else {
    copy_short(to, from, n);
  }
}

// Copies the 16 bytes at from as two words, for a text of at most 16 bytes whose
// following bytes may be read and whose copy may be followed by 16 bytes of scrap
// (written over by what comes next).
inline void copy_16_bytes(char* to, const char* from) {
  const uint64_t head = load_word(from);
  const uint64_t tail = load_word(from + 8);
  std::memcpy(to, &head, 8);
  std::memcpy(to + 8, &tail, 8);
}

// ---- Byte sets ----

// A set of byte values, looked up in a 256-entry table. find_first finds its first
// member in a text; when no letter, digit or byte from 0x80 up is a member (the usual
// case for the characters that have a role in a text), sixteen bytes are looked at
// together and only the others are looked up one by one.
class byte_set {
 public:
  constexpr byte_set() = default;
  constexpr void add(unsigned char c) {
    member_[c] = 1;
    if (alphanumeric(c)) skips_alphanumerics_ = false;
  }
  constexpr void add(char c) { add(static_cast<unsigned char>(c)); }
  constexpr bool contains(unsigned char c) const { return member_[c] != 0; }
  constexpr bool contains(char c) const { return contains(static_cast<unsigned char>(c)); }
  // No letter, digit or byte from 0x80 up is a member.
  constexpr bool skips_alphanumerics() const { return skips_alphanumerics_; }

  static constexpr bool alphanumeric(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
  }

 private:
  uint8_t member_[256] = {};
  bool skips_alphanumerics_ = true;
};

// The first byte in [begin, end) that is in set, or end, byte by byte (the meaning of
// find_first, which must give the same answer).
inline const unsigned char* find_first_bytewise(const unsigned char* begin,
                                                const unsigned char* end, const byte_set& set) {
  while (begin != end && !set.contains(*begin)) ++begin;
  return begin;
}

// The first byte in [begin, end) that is in set, or end.
inline const unsigned char* find_first(const unsigned char* begin, const unsigned char* end,
                                       const byte_set& set) {
#if defined(__SSE2__)
  // A member right at the start (keys full of commands and braces have many) needs no
  // more.
  if (begin == end || set.contains(*begin)) return begin;
  if (set.skips_alphanumerics()) {
    const __m128i case_bit = _mm_set1_epi8(0x20);
    const __m128i small_a = _mm_set1_epi8('a');
    const __m128i letters_last = _mm_set1_epi8(25);
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i digits_last = _mm_set1_epi8(9);
    while (end - begin >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin));
      // Offsets from 'a' (either case) and from '0', as unsigned bytes: below 26 is a
      // letter, below 10 a digit.
      const __m128i letter = _mm_sub_epi8(_mm_or_si128(v, case_bit), small_a);
      const __m128i digit = _mm_sub_epi8(v, zero);
      const __m128i is_letter = _mm_cmpeq_epi8(_mm_min_epu8(letter, letters_last), letter);
      const __m128i is_digit = _mm_cmpeq_epi8(_mm_min_epu8(digit, digits_last), digit);
      // The high bit of a byte from 0x80 up is its own mark.
      const auto sure = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(is_letter, is_digit), v)));
      for (unsigned others = ~sure & 0xFFFFu; others != 0; others &= others - 1) {
        const unsigned char* at = begin + std::countr_zero(others);
        if (set.contains(*at)) return at;
      }
      begin += 16;
    }
  }
#endif
  return find_first_bytewise(begin, end, set);
}

inline const char* find_first(const char* begin, const char* end, const byte_set& set) {
  const auto* b = reinterpret_cast<const unsigned char*>(begin);
  const auto* e = reinterpret_cast<const unsigned char*>(end);
  return begin + (find_first(b, e, set) - b);
}

// The first byte in [begin, end) that is first and directly followed by one of the bytes
// next (up to four; unused places repeat one), or end. The byte after a place is read
// only before readable_end (at least end): first as the last byte before readable_end
// is followed by nothing.
inline const unsigned char* find_byte_followed_by(const unsigned char* begin,
                                                  const unsigned char* end,
                                                  const unsigned char* readable_end,
                                                  unsigned char first,
                                                  const unsigned char (&next)[4]) {
  const unsigned char* p = begin;
#if defined(__SSE2__)
  const __m128i lead = _mm_set1_epi8(static_cast<char>(first));
  const __m128i n0 = _mm_set1_epi8(static_cast<char>(next[0]));
  const __m128i n1 = _mm_set1_epi8(static_cast<char>(next[1]));
  const __m128i n2 = _mm_set1_epi8(static_cast<char>(next[2]));
  const __m128i n3 = _mm_set1_epi8(static_cast<char>(next[3]));
  // Sixteen places at a time while the byte after each is readable.
  while (end - p >= 16 && readable_end - p >= 17) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto leads = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, lead)));
    // Most sixteen bytes hold no first at all.
    if (leads != 0) {
      const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
      const __m128i followers =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(after, n0), _mm_cmpeq_epi8(after, n1)),
                       _mm_or_si128(_mm_cmpeq_epi8(after, n2), _mm_cmpeq_epi8(after, n3)));
      const unsigned hits = leads & static_cast<unsigned>(_mm_movemask_epi8(followers));
      if (hits != 0) return p + std::countr_zero(hits);
    }
    p += 16;
  }
#endif
  for (; p != end; ++p) {
    if (*p != first || readable_end - p < 2) continue;
    const unsigned char after = p[1];
    if (after == next[0] || after == next[1] || after == next[2] || after == next[3]) return p;
  }
  return end;
}

// ---- Prefixes ----

namespace bytes_detail {

// The place of the first byte of a word (loaded with load_word) whose high bit is set
// in marks (not zero), counted in text order.
inline std::size_t first_marked_byte(uint64_t marks) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(marks)) / 8;
  } else {
    return static_cast<std::size_t>(std::countl_zero(marks)) / 8;
  }
}

constexpr uint64_t high_bits = 0x8080808080808080ull;

}  // namespace bytes_detail

// How many bytes from begin (before end) are ASCII, below 0x80.
inline std::size_t ascii_prefix_length(const unsigned char* begin, const unsigned char* end) {
  const unsigned char* p = begin;
#if defined(__SSE2__)
  while (end - p >= 16) {
    const auto high = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
    if (high != 0) return static_cast<std::size_t>(p - begin) + std::countr_zero(high);
    p += 16;
  }
#endif
  while (end - p >= 8) {
    const uint64_t high = load_word(p) & bytes_detail::high_bits;
    if (high != 0) return static_cast<std::size_t>(p - begin) + bytes_detail::first_marked_byte(high);
    p += 8;
  }
  while (p != end && *p < 0x80) ++p;
  return static_cast<std::size_t>(p - begin);
}

// How many bytes from begin (before end) are from 0x80 up.
inline std::size_t high_prefix_length(const unsigned char* begin, const unsigned char* end) {
  const unsigned char* p = begin;
  while (end - p >= 8) {
    const uint64_t below = ~load_word(p) & bytes_detail::high_bits;  // bytes below 0x80
    if (below != 0) return static_cast<std::size_t>(p - begin) + bytes_detail::first_marked_byte(below);
    p += 8;
  }
  while (p != end && *p >= 0x80) ++p;
  return static_cast<std::size_t>(p - begin);
}

// Whether the two bytes at p make a two-byte UTF-8 character: a lead byte from 0xC2 to
// 0xDF followed by a continuation byte.
inline bool two_byte_utf8_at(const unsigned char* p) {
  return p[0] >= 0xC2 && p[0] <= 0xDF && (p[1] & 0xC0) == 0x80;
}

// Whether every lead byte among eight (a byte from 0xC0 up) is 0xD0 or 0xD1, the leads
// of the Cyrillic letters U+0400..U+047F: the eight hold ASCII, continuation bytes and
// such letters only (a letter cut at the end of the eight is finished by its
// continuation byte, which begins no character).
inline bool only_cyrillic_leads(uint64_t word) {
  constexpr uint64_t high = 0x8080808080808080u;
  constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7Fu;
  const uint64_t leads = word & (word << 1) & high;
  const uint64_t cyrillic = (word & 0xFEFEFEFEFEFEFEFEu) ^ 0xD0D0D0D0D0D0D0D0u;
  const uint64_t not_cyrillic = (((cyrillic & low7) + low7) | cyrillic) & high;
  return (leads & not_cyrillic) == 0;
}

namespace bytes_detail {

// Whether an eight-byte word (loaded with load_word) holds four two-byte UTF-8
// characters.
inline bool four_two_byte_characters(uint64_t word) {
  constexpr bool little = std::endian::native == std::endian::little;
  // Per character: the lead's top three bits must be 110, the continuation's top two 10,
  // and the lead's bits 0x1E not all clear (which would make it 0xC0 or 0xC1).
  constexpr uint64_t top_bits = little ? 0xC0E0C0E0C0E0C0E0u : 0xE0C0E0C0E0C0E0C0u;
  constexpr uint64_t top_wanted = little ? 0x80C080C080C080C0u : 0xC080C080C080C080u;
  constexpr uint64_t lead_low = little ? 0x001E001E001E001Eu : 0x1E001E001E001E00u;
  constexpr uint64_t carry = little ? 0x007F007F007F007Fu : 0x7F007F007F007F00u;
  constexpr uint64_t carried = little ? 0x0080008000800080u : 0x8000800080008000u;
  if ((word & top_bits) != top_wanted) return false;
  return (((word & lead_low) + carry) & carried) == carried;
}

#if defined(__SSE2__)
// How many of the eight byte pairs of v, from its start, are two-byte UTF-8 characters
// (the lead is the low byte of each 16-bit lane).
inline std::size_t leading_two_byte_characters(__m128i v) {
  const __m128i form = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xC0E0))),
                                       _mm_set1_epi16(static_cast<short>(0x80C0)));
  const __m128i overlong =
      _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(0x001E)), _mm_setzero_si128());
  const auto valid = static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(overlong, form)));
  return static_cast<std::size_t>(std::countr_zero(~valid)) / 2;
}
#endif

}  // namespace bytes_detail

// How many bytes from begin (before end) are whole two-byte UTF-8 characters, one
// after the other (an even number).
inline std::size_t two_byte_utf8_prefix_length(const unsigned char* begin,
                                               const unsigned char* end) {
  const unsigned char* p = begin;
#if defined(__SSE2__)
  while (end - p >= 16) {
    const std::size_t characters = bytes_detail::leading_two_byte_characters(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    p += 2 * characters;
    if (characters < 8) return static_cast<std::size_t>(p - begin);
  }
#endif
  while (end - p >= 8 && bytes_detail::four_two_byte_characters(load_word(p))) p += 8;
  while (end - p >= 2 && two_byte_utf8_at(p)) p += 2;
  return static_cast<std::size_t>(p - begin);
}

namespace bytes_detail {

#if defined(__SSE2__)
// The bytes of v from 0xC0 up but 0xD0 and 0xD1, as a mask of 16 bits.
inline unsigned other_than_cyrillic_leads(__m128i v) {
  // As signed bytes, 0x80..0xBF are the only ones not above 0xBF: the rest is ASCII or
  // a lead, and a lead has its high bit set.
  const auto ascii_or_lead = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(0xBF)))));
  const auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
  const auto cyrillic_lead = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(
      _mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xFE))), _mm_set1_epi8(static_cast<char>(0xD0)))));
  return ascii_or_lead & high & ~cyrillic_lead;
}
#endif

}  // namespace bytes_detail

// How many bytes from begin (before end) hold no byte from 0xC0 up but 0xD0 and 0xD1,
// the leads of the Cyrillic letters U+0400..U+047F: ASCII, continuation bytes and such
// letters (what only_cyrillic_leads tests in eight bytes), sixteen at a time where the
// processor looks at them at once.
inline std::size_t cyrillic_leads_prefix_length(const unsigned char* begin,
                                                const unsigned char* end) {
  const unsigned char* p = begin;
#if defined(__SSE2__)
  while (end - p >= 16) {
    const unsigned others = bytes_detail::other_than_cyrillic_leads(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    if (others != 0) return static_cast<std::size_t>(p - begin) + std::countr_zero(others);
    p += 16;
  }
  // The last sixteen bytes of a longer text at once: those before p are known.
  if (p != end && end - begin >= 16) {
    const unsigned others = bytes_detail::other_than_cyrillic_leads(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16)));
    if (others == 0) return static_cast<std::size_t>(end - begin);
    return static_cast<std::size_t>(end - 16 - begin) + std::countr_zero(others);
  }
#endif
  while (end - p >= 8 && only_cyrillic_leads(load_word(p))) p += 8;
  // The last bytes of a longer text, fewer than eight, at once with the ones before.
  if (p != end && end - p < 8 && end - begin >= 8 && only_cyrillic_leads(load_word(end - 8))) {
    return static_cast<std::size_t>(end - begin);
  }
  while (p != end && (*p < 0xC0 || (*p & 0xFE) == 0xD0)) ++p;
  return static_cast<std::size_t>(p - begin);
}

// How many bytes from begin (before end) are ASCII and whole two-byte UTF-8 characters
// (a lead from 0xC2 to 0xDF and a continuation byte), in any order: the text of most
// alphabets with the ASCII between its words. The prefix ends where a character begins.
inline std::size_t ascii_and_two_byte_utf8_prefix_length(const unsigned char* begin,
                                                         const unsigned char* end) {
  const unsigned char* p = begin;
  // Whether the byte before p is a lead whose continuation byte is the first at p.
  unsigned pending_lead = 0;
#if defined(__SSE2__)
  const __m128i below_leads = _mm_set1_epi8(static_cast<char>(0xC0));
  const __m128i above_c1 = _mm_set1_epi8(static_cast<char>(0xC1));
  const __m128i below_e0 = _mm_set1_epi8(static_cast<char>(0xE0));
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // As signed bytes: continuation bytes 0x80..0xBF lie below 0xC0, two-byte leads
    // 0xC2..0xDF above 0xC1 and below 0xE0 (ASCII lies above all of them).
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
    const auto continuation = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, below_leads)));
    const auto leads = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpgt_epi8(v, above_c1), _mm_cmplt_epi8(v, below_e0))));
    // Every continuation byte follows a lead and every lead is followed by one; no other
    // byte from 0x80 up.
    if (continuation != (((leads << 1) | pending_lead) & 0xFFFFu) || (continuation | leads) != high) {
      break;
    }
    pending_lead = leads >> 15;
    p += 16;
  }
#endif
  // A lead left at the end of the last sixteen begins the character that the bytes
  // below decide on.
  p -= pending_lead;
  for (;;) {
    const unsigned char* const from = p;
    p += ascii_prefix_length(p, end);
    p += two_byte_utf8_prefix_length(p, end);
    if (p == from) break;
  }
  return static_cast<std::size_t>(p - begin);
}

}  // namespace idxfmt
