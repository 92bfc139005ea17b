// Entry records, their text blocks, the entry list and key classification.
#include "input/index_entry.h"

#include <climits>
#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "base/fatal.h"
#include "charset/collation.h"
#include "charset/normal_form.h"

namespace idxfmt {

index_entry& entry_list::push_back(arena& texts, const index_entry& e) {
  auto* kept = new (texts.allocate(sizeof(index_entry), alignof(index_entry))) index_entry(e);
  items_.push_back(kept);
  return *kept;
}

void set_key_texts(entry_store& store, index_entry& e, const std::string_view sort[key_levels],
                   const std::string_view actual[key_levels], std::string_view encap) {
  std::size_t total = encap.size();
  std::size_t longest = encap.size();
  for (int l = 0; l < key_levels; ++l) {
    total += sort[l].size() + actual[l].size();
    longest = std::max({longest, sort[l].size(), actual[l].size()});
  }
  const bool long_keys = longest > short_key_max;
  uint16_t lengths[2 * key_levels + 1];
  const std::size_t header = long_keys ? sizeof lengths : 0;
  const std::size_t page_part = e.text_block == nullptr ? 0 : e.key_offset;
  char* block;
  if (page_part > 0 && e.key_block_size() == 0 &&
      store.texts.extend(e.key_block(), header + total)) {
    // The usual case: the page was the last thing stored, and the keys follow it.
    block = const_cast<char*>(reinterpret_cast<const char*>(e.text_block));
  } else {
    // A page stored before comes along into a new block; the old block stays where it
    // is, so the texts handed in may lie in it.
    block = static_cast<char*>(store.texts.allocate(page_part + header + total, alignof(int32_t)));
    if (page_part > 0) std::memcpy(block, e.text_block, page_part);
  }
  // The texts in block order: sort 0, print 0, sort 1, print 1, ..., encapsulator.
  char* out = block + page_part + header;
  auto put = [&out, &lengths](std::string_view text, int k) {
    if (!text.empty()) std::memcpy(out, text.data(), text.size());
    out += text.size();
    lengths[k] = static_cast<uint16_t>(text.size());
  };
  for (int l = 0; l < key_levels; ++l) {
    put(sort[l], 2 * l);
    put(actual[l], 2 * l + 1);
  }
  put(encap, 2 * key_levels);
  for (int k = 0; k < 2 * key_levels + 1; ++k) {
    e.key_lengths[k] = static_cast<uint8_t>(long_keys ? 0 : lengths[k]);
  }
  if (long_keys) std::memcpy(block + page_part, lengths, sizeof lengths);
  e.long_keys = long_keys;
  e.text_block = reinterpret_cast<const int32_t*>(block);
}

void set_page(entry_store& store, index_entry& e, std::string_view page_text,
              const page_number& page) {
  const std::size_t fields = static_cast<std::size_t>(page.field_count) * sizeof(int32_t);
  char text[16];
  const std::size_t n = std::min(page_text.size(), sizeof text);
  char* block;
  if (e.text_block == nullptr) {
    // A new entry (the scanner stores the page first): a block of its own.
    block = static_cast<char*>(store.texts.allocate(fields + n, alignof(int32_t)));
    copy_short(block + fields, page_text.data(), n);
  } else {
    // The page text is taken first: it may lie in the block that is about to change.
    copy_short(text, page_text.data(), n);
    const std::size_t keys = e.key_block_size();
    const char* old_keys = e.key_block();
    if (e.key_offset == 0 && store.texts.extend(old_keys + keys, fields + n)) {
      // Keys stored first (the general reading of a line) and last: their block grows
      // in place and the keys move up behind the page.
      block = const_cast<char*>(old_keys);
      std::memmove(block + fields + n, old_keys, keys);
    } else {
      block = static_cast<char*>(store.texts.allocate(fields + n + keys, alignof(int32_t)));
      if (keys > 0) std::memcpy(block + fields + n, old_keys, keys);
    }
    copy_short(block + fields, text, n);
  }
  if (fields == sizeof(int32_t)) {
    std::memcpy(block, page.fields, sizeof(int32_t));  // one field, the usual page
  } else {
    std::memcpy(block, page.fields, fields);
  }
  e.text_block = reinterpret_cast<const int32_t*>(block);
  e.field_count = static_cast<uint8_t>(page.field_count) & 0xF;
  e.page_type = page.page_type;
  e.key_offset = static_cast<uint8_t>(fields + n);
}

namespace {

// The key class of a main sort key (not empty), without a call for the usual first
// bytes: a letter or symbol that is no digit, and a byte from 0x80 up outside -utf8.
int32_t main_key_class(std::string_view key, bool utf8) {
  const auto first = static_cast<unsigned char>(key[0]);
  if (first >= 0x80) {
    return utf8 && first != 0xD0 && first != 0xD1 ? key_class(key, true) : key_class_letter;
  }
  if (first >= '0' && first <= '9') return key_class(key);
  return (first >= 0x21 && first <= 0x40) || (first >= 0x5B && first <= 0x60) ||
                 (first >= 0x7B && first <= 0x7E)
             ? key_class_symbol
             : key_class_letter;
}

}  // namespace

index_entry& store_entry(entry_store& store, const entry_texts& texts, std::string_view page_text,
                         const page_number& page, bool utf8, bool heading_from_form,
                         uint16_t input_index, int64_t input_line) {
  constexpr int key_texts = 2 * key_levels + 1;
  std::size_t total = 0;
  std::size_t longest = 0;
  for (unsigned present = texts.present; present != 0; present &= present - 1) {
    const std::size_t n = texts.size_[std::countr_zero(present)];
    total += n;
    longest = std::max(longest, n);
  }
  const bool long_keys = longest > short_key_max;
  const std::size_t header = long_keys ? key_texts * sizeof(uint16_t) : 0;
  const std::size_t fields = static_cast<std::size_t>(page.field_count) * sizeof(int32_t);
  const std::size_t n = std::min<std::size_t>(page_text.size(), 16);  // as set_page keeps it
  const std::size_t page_part = fields + n;
  // The record follows the texts at its own alignment. Every text is followed by at
  // least 16 bytes of the block (the record's included), which the words of a short
  // text may take before what follows is written over them.
  const std::size_t record_at =
      (page_part + header + total + alignof(index_entry) - 1) & ~(alignof(index_entry) - 1);
  static_assert(sizeof(index_entry) >= 16, "a short text's words may reach into the record");
  char* block = static_cast<char*>(
      store.texts.allocate(record_at + sizeof(index_entry), alignof(index_entry)));
  if (fields == sizeof(int32_t)) {
    std::memcpy(block, page.fields, sizeof(int32_t));  // one field, the usual page
  } else {
    std::memcpy(block, page.fields, fields);
  }
  // Whether the 16 or 32 bytes from a text's start lie in the readable range.
  const auto from = reinterpret_cast<std::uintptr_t>(texts.readable_from);
  const auto to = reinterpret_cast<std::uintptr_t>(texts.readable_to);
  const std::uintptr_t words_to = to - from >= 16 ? to - 16 : 0;
  const std::uintptr_t two_words_to = to - from >= 32 ? to - 32 : 0;
  auto readable_to = [from](const char* text, std::uintptr_t last) {
    const auto at = reinterpret_cast<std::uintptr_t>(text);
    return at >= from && at <= last;
  };
  // A short text is copied as 16 bytes where they may be read: the bytes past its end
  // are written over by what follows.
  if (readable_to(page_text.data(), words_to)) {
    copy_16_bytes(block + fields, page_text.data());
  } else {
    copy_short(block + fields, page_text.data(), n);
  }

  char* out = block + page_part + header;
  for (unsigned present = texts.present; present != 0; present &= present - 1) {
    const int k = std::countr_zero(present);
    const char* text = texts.data_[k];
    const std::size_t size = texts.size_[k];
    // Up to 32 bytes (a key of 16 letters in UTF-8) as one or two times 16.
    if (size <= 16 && readable_to(text, words_to)) {
      copy_16_bytes(out, text);
    } else if (size <= 32 && readable_to(text, two_words_to)) {
      copy_16_bytes(out, text);
      copy_16_bytes(out + 16, text + 16);
    } else {
      std::memcpy(out, text, size);
    }
    out += size;
  }
  // The record is written in place, field by field, after the texts whose words may
  // reach into it (a record put together elsewhere and then copied would be read back
  // whole right after its fields were written one by one, which the processor does
  // slowly).
  auto* kept = new (block + record_at) index_entry;
  if (long_keys) {
    uint16_t lengths[key_texts] = {};
    for (int k = 0; k < key_texts; ++k) lengths[k] = static_cast<uint16_t>(texts.text(k).size());
    std::memcpy(block + page_part, lengths, sizeof lengths);
  } else {
    for (unsigned present = texts.present; present != 0; present &= present - 1) {
      const int k = std::countr_zero(present);
      kept->key_lengths[k] = static_cast<uint8_t>(texts.size_[k]);
    }
  }
  kept->long_keys = long_keys;
  kept->heading_from_form = heading_from_form;
  kept->text_block = reinterpret_cast<const int32_t*>(block);
  kept->field_count = static_cast<uint8_t>(page.field_count) & 0xF;
  kept->page_type = page.page_type;
  kept->key_offset = static_cast<uint8_t>(page_part);
  kept->key_class = main_key_class(texts.text(0), utf8);
  kept->input_index = input_index;
  kept->set_input_line(input_line);
  store.list.push_back_placed(kept);
  return *kept;
}

bool same_texts_and_fields(const index_entry& a, const index_entry& b) {
  if (a.key_length_word() != b.key_length_word() ||
      a.key_lengths[2 * key_levels] != b.key_lengths[2 * key_levels] ||
      a.field_count != b.field_count) {
    return false;
  }
  for (int f = 0; f < a.field_count; ++f) {
    if (a.page_fields()[f] != b.page_fields()[f]) return false;
  }
  // The eight key texts and the encapsulator follow each other.
  return same_bytes(a.key_block(), b.key_block(),
                    byte_sum(a.key_length_word()) + a.key_lengths[2 * key_levels]);
}

namespace {

inline uint64_t mix(uint64_t h, uint64_t word) {
  h ^= word;
  h *= 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

}  // namespace

uint64_t texts_and_fields_hash(const index_entry& e) {
  uint64_t h = mix(0x243F6A8885A308D3ull, e.key_length_word());
  h = mix(h, uint64_t{e.key_lengths[2 * key_levels]} << 8 | e.field_count);
  for (int f = 0; f < e.field_count; ++f) h = mix(h, static_cast<uint32_t>(e.page_fields()[f]));
  const char* text = e.key_block();
  std::size_t n = byte_sum(e.key_length_word()) + e.key_lengths[2 * key_levels];
  for (; n >= 8; n -= 8, text += 8) h = mix(h, load_word(text));
  return mix(h, load_partial_word(text, n) ^ (uint64_t{n} << 59));
}

uint64_t key_texts_hash(const index_entry& e) {
  if (e.short_texts()) {
    uint64_t h = mix(0x13198A2E03707344ull, e.key_length_word());
    const char* text = e.key_block();
    std::size_t n = byte_sum(e.key_length_word());
    for (; n >= 8; n -= 8, text += 8) h = mix(h, load_word(text));
    return mix(h, load_partial_word(text, n) ^ (uint64_t{n} << 59));
  }
  // A record with a long text: the same texts hash alike, however the lengths are kept.
  uint64_t h = 0xA4093822299F31D0ull;
  for (int level = 0; level < key_levels; ++level) {
    for (const std::string_view t : {e.sort_key(level), e.actual_key(level)}) {
      h = mix(h, t.size());
      std::size_t k = 0;
      for (; k + 8 <= t.size(); k += 8) h = mix(h, load_word(t.data() + k));
      h = mix(h, load_partial_word(t.data() + k, t.size() - k));
    }
  }
  return h;
}

void append_key_texts(const index_entry& e, std::string& out) {
  const uint64_t lengths = e.key_length_word();
  out.append(reinterpret_cast<const char*>(&lengths), sizeof lengths);
  out.append(e.key_block(), byte_sum(lengths));
}

bool same_key_texts_as(const char* copy, const index_entry& e) {
  const uint64_t lengths = e.key_length_word();
  return load_word(copy) == lengths && same_bytes(copy + sizeof lengths, e.key_block(), byte_sum(lengths));
}

uint16_t keep_input_name(entry_store& store, std::string_view name) {
  store.input_names.push_back(store.texts.copy(name));
  return static_cast<uint16_t>(store.input_names.size() - 1);
}

index_entry& append_entry(entry_store& store, const index_entry& e,
                          uint16_t input_index, int64_t input_line) {
  index_entry& kept = store.list.push_back(store.texts, e);
  kept.input_index = input_index;
  kept.set_input_line(input_line);
  return kept;
}

static bool all_digits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

int32_t key_class(std::string_view text) {
  if (all_digits(text)) {
    int64_t value = 0;
    for (char c : text) {
      value = value * 10 + (c - '0');
      if (value > INT32_MAX) return INT32_MAX;
    }
    return static_cast<int32_t>(value);
  }
  unsigned char first = static_cast<unsigned char>(text[0]);
  if ((first >= 0x21 && first <= 0x40) || (first >= 0x5B && first <= 0x60) ||
      (first >= 0x7B && first <= 0x7E)) {
    return key_class_symbol;
  }
  return key_class_letter;
}

int32_t key_class(std::string_view text, bool utf8) {
  const int32_t c = key_class(text);
  const auto lead = static_cast<unsigned char>(text[0]);
  // D0 and D1 begin U+0400..U+047F, all Cyrillic letters.
  if (!utf8 || c != key_class_letter || lead < 0x80 || lead == 0xD0 || lead == 0xD1) return c;
  // A key that begins with a combining mark, or is an invisible character (its other
  // invisible characters were passed over), has no letter to be grouped by.
  const uint32_t first = decode_utf8(text, 0).value;
  if (is_symbol_char(first)) return key_class_symbol;
  return unicode_record(first).kind != char_kind::letter && is_mark_or_ignorable(first) ? key_class_symbol
                                                                               : key_class_letter;
}

int compare_number_keys(std::string_view x, std::string_view y) {
  std::size_t i = 0, j = 0;
  while (i < x.size() && x[i] == '0') ++i;
  while (j < y.size() && y[j] == '0') ++j;
  std::size_t lx = x.size() - i, ly = y.size() - j;
  if (lx != ly) return lx < ly ? -1 : 1;
  for (; i < x.size(); ++i, ++j) {
    if (x[i] != y[j]) return x[i] < y[j] ? -1 : 1;
  }
  return 0;
}

}  // namespace idxfmt
