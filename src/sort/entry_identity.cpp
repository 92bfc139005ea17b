// Identity classes of entries, found by hashing what the order reads and checking every
// hash match byte for byte.
#include "sort/entry_identity.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "style/style_params.h"

namespace idxfmt {

namespace {

// Whether an entry can share a class: its texts are in the short form, and its
// encapsulator opens or closes no range.
bool classable(const index_entry& e, char range_open, char range_close) {
  if (e.long_keys) return false;
  const range_marks marks = range_marks_of(e.encap_text(), range_open, range_close);
  return !marks.opens && !marks.closes;
}

// The bytes of the key block that the order reads: the eight key texts and the
// encapsulator, which follow each other.
std::size_t identity_bytes(const index_entry& e) {
  return key_text_bytes(key_length_word(e)) + e.key_lengths[2 * key_levels];
}

inline uint64_t mix(uint64_t h, uint64_t word) {
  h ^= word;
  h *= 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

// A hash of everything same_identity compares.
uint64_t identity_hash(const index_entry& e) {
  uint64_t h = mix(0x243F6A8885A308D3ull, key_length_word(e));
  h = mix(h, uint64_t{e.key_lengths[2 * key_levels]} << 8 | e.field_count);
  for (int f = 0; f < e.field_count; ++f) h = mix(h, static_cast<uint32_t>(e.page_fields()[f]));
  const char* text = e.key_block();
  std::size_t n = identity_bytes(e);
  for (; n >= 8; n -= 8, text += 8) {
    uint64_t word;
    std::memcpy(&word, text, 8);
    h = mix(h, word);
  }
  uint64_t tail = 0;
  std::memcpy(&tail, text, n);
  return mix(h, tail ^ (uint64_t{n} << 59));
}

// An even sample of the table: whether it holds enough pairs of alike entries that the
// sort would gain from the classes. A table of distinct entries, or of small groups
// spread over many keys, finds almost none.
bool sample_finds_groups(index_entry* const* entries, std::size_t count, char range_open,
                         char range_close) {
  constexpr std::size_t sample_max = 4096;
  constexpr std::size_t pairs_wanted = 16;
  const std::size_t step = std::max<std::size_t>(count / sample_max, 1);
  std::vector<uint64_t> hashes;
  hashes.reserve(std::min(count, sample_max + 1));
  for (std::size_t k = 0; k < count; k += step) {
    if (classable(*entries[k], range_open, range_close)) hashes.push_back(identity_hash(*entries[k]));
  }
  std::sort(hashes.begin(), hashes.end());
  std::size_t pairs = 0;
  for (std::size_t k = 0, run = 0; k < hashes.size(); ++k) {
    run = (k > 0 && hashes[k] == hashes[k - 1]) ? run + 1 : 0;
    pairs += run;  // the entry makes a pair with every earlier one of its run
  }
  return pairs >= pairs_wanted;
}

}  // namespace

bool same_identity(const index_entry& a, const index_entry& b, char range_open, char range_close) {
  if (!classable(a, range_open, range_close) || !classable(b, range_open, range_close)) return false;
  if (key_length_word(a) != key_length_word(b) ||
      a.key_lengths[2 * key_levels] != b.key_lengths[2 * key_levels] ||
      a.field_count != b.field_count) {
    return false;
  }
  for (int f = 0; f < a.field_count; ++f) {
    if (a.page_fields()[f] != b.page_fields()[f]) return false;
  }
  return same_bytes(a.key_block(), b.key_block(), identity_bytes(a));
}

std::vector<uint16_t> identity_classes(index_entry* const* entries, std::size_t count,
                                       char range_open, char range_close, identity_mode mode) {
  if (mode == identity_mode::never || count < 2 || count > UINT32_MAX - 1) return {};
  if (mode == identity_mode::sampled && !sample_finds_groups(entries, count, range_open, range_close)) {
    return {};
  }
  std::vector<uint16_t> classes(count, static_cast<uint16_t>(identity_none));
  // Open addressing: the hash's upper half beside the first entry of each group (plus
  // one; 0 is a free place).
  const std::size_t places = std::bit_ceil(2 * count);
  std::vector<uint64_t> table(places, 0);
  uint32_t next_class = 1;
  for (std::size_t k = 0; k < count; ++k) {
    const index_entry& e = *entries[k];
    if (!classable(e, range_open, range_close)) continue;
    const uint64_t h = identity_hash(e);
    const uint64_t tag = h >> 32 << 32;
    for (std::size_t at = h & (places - 1);; at = (at + 1) & (places - 1)) {
      const uint64_t held = table[at];
      if (held == 0) {
        table[at] = tag | (k + 1);
        break;
      }
      if ((held >> 32 << 32) != tag) continue;
      const std::size_t first = static_cast<uint32_t>(held) - 1;
      if (!same_identity(*entries[first], e, range_open, range_close)) continue;
      if (classes[first] == identity_none && next_class <= identity_classes_max) {
        classes[first] = static_cast<uint16_t>(next_class++);
      }
      classes[k] = classes[first];
      break;
    }
  }
  return classes;
}

}  // namespace idxfmt
