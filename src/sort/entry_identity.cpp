// Identity classes of entries, found by hashing what the order reads and checking every
// hash match byte for byte.
#include "sort/entry_identity.h"

#include <algorithm>
#include <bit>

#include "style/style_params.h"

namespace idxfmt {

namespace {

// Whether an entry can share a class: its texts are in the short form, and its
// encapsulator opens or closes no range.
bool classable(const index_entry& e, char range_open, char range_close) {
  if (!e.short_texts()) return false;
  const range_marks marks = range_marks_of(e.encap_text(), range_open, range_close);
  return !marks.opens && !marks.closes;
}

}  // namespace

// An even sample of the table: whether it holds enough pairs of alike entries that the
// sort would gain from the classes. A table of distinct entries, or of small groups
// spread over many keys, finds almost none.
bool identity_classes_pay(index_entry* const* entries, std::size_t count, char range_open,
                          char range_close) {
  constexpr std::size_t sample_max = 4096;
  constexpr std::size_t pairs_wanted = 16;
  const std::size_t step = std::max<std::size_t>(count / sample_max, 1);
  std::vector<uint64_t> hashes;
  hashes.reserve(std::min(count, sample_max + 1));
  for (std::size_t k = 0; k < count; k += step) {
    if (classable(*entries[k], range_open, range_close)) hashes.push_back(texts_and_fields_hash(*entries[k]));
  }
  std::sort(hashes.begin(), hashes.end());
  std::size_t pairs = 0;
  for (std::size_t k = 0, run = 0; k < hashes.size(); ++k) {
    run = (k > 0 && hashes[k] == hashes[k - 1]) ? run + 1 : 0;
    pairs += run;  // the entry makes a pair with every earlier one of its run
  }
  return pairs >= pairs_wanted;
}

bool same_identity(const index_entry& a, const index_entry& b, char range_open, char range_close) {
  if (!classable(a, range_open, range_close) || !classable(b, range_open, range_close)) return false;
  return same_texts_and_fields(a, b);
}

std::vector<uint16_t> identity_classes(index_entry* const* entries, std::size_t count,
                                       char range_open, char range_close) {
  if (count < 2 || count > UINT32_MAX - 1) return {};
  std::vector<uint16_t> classes(count, static_cast<uint16_t>(identity_none));
  // Open addressing: the hash's upper half beside the first entry of each group (plus
  // one; 0 is a free place).
  const std::size_t places = std::bit_ceil(2 * count);
  std::vector<uint64_t> table(places, 0);
  uint32_t next_class = 1;
  for (std::size_t k = 0; k < count; ++k) {
    const index_entry& e = *entries[k];
    if (!classable(e, range_open, range_close)) continue;
    const uint64_t h = texts_and_fields_hash(e);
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
