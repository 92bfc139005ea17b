// One accepted raw index entry, the list of all of them in input order,
// and the classification of a key as number, symbol or letter key.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/format.h"
#include "input/arena.h"
#include "input/record_table.h"

namespace idxfmt {

inline constexpr int key_levels = 4;
inline constexpr int page_fields_max = 10;
inline constexpr int16_t duplicate_type = 9999;
// The longest text whose length the record itself holds.
inline constexpr std::size_t short_key_max = 255;
// The longest page text a record holds (the scanner refuses longer ones).
inline constexpr std::size_t page_text_max = 15;

// key_class values below zero; zero and above is a number.
inline constexpr int32_t key_class_symbol = -1;
inline constexpr int32_t key_class_letter = -2;

// A parsed page number: each field's value plus its type's offset, in reading order.
struct page_number {
  int32_t fields[page_fields_max] = {};
  int16_t field_count = 0;
  int16_t page_type = -9999;  // the type of the first field
};

// An entry keeps its texts in one lasting block so that a record stays small (a large
// index holds millions of them): the page fields, the page text as read, and then the
// key block, which holds the sort and print text of each level and the encapsulator.
struct index_entry {
  const int32_t* text_block = nullptr;
  // Lengths in the key block: sort 0, print 0, sort 1, print 1, ..., encapsulator.
  // When a text is longer than short_key_max, long_keys is set and the block begins
  // with all nine lengths as 16-bit values instead.
  uint8_t key_lengths[2 * key_levels + 1] = {};
  // The bytes of the text block before the key texts: the page fields and the page text.
  uint8_t key_offset = 0;
  // The upper bits of the input line (input_line()).
  uint8_t input_line_high = 0;
  uint8_t field_count : 4 = 0;  // at most page_fields_max
  bool long_keys : 1 = false;
  // --licr: the main key begins with a letter form that became a Cyrillic letter, so
  // its group heading is written as that form.
  bool heading_from_form : 1 = false;
  int16_t page_type = -9999;  // duplicate_type once the sort has marked the entry
  // The input the entry came from: its name is entry_store::input_names[input_index].
  uint16_t input_index = 0;
  int32_t key_class = 0;      // of sort_key(0)
  uint32_t input_line_low = 0;

  // The line of the input the entry ended on. It is kept in 40 bits, so that the record
  // stays 32 bytes: lines up to 2^40 - 1 (more than a terabyte of line ends) are kept
  // exactly, later ones as 2^40 - 1.
  static constexpr int64_t input_line_max = (int64_t{1} << 40) - 1;
  int64_t input_line() const {
    return static_cast<int64_t>(input_line_high) << 32 | input_line_low;
  }
  void set_input_line(int64_t line) {
    line = line < 0 ? 0 : (line > input_line_max ? input_line_max : line);
    input_line_high = static_cast<uint8_t>(line >> 32);
    input_line_low = static_cast<uint32_t>(line);
  }

  // An empty sort key means the level is absent; an empty print key, print the sort key.
  std::string_view sort_key(int level) const { return key_text(2 * level); }
  std::string_view actual_key(int level) const { return key_text(2 * level + 1); }
  std::string_view encap_text() const { return key_text(2 * key_levels); }
  std::size_t page_length() const { return key_offset - field_count * sizeof(int32_t); }
  std::string_view page_text() const {
    return {reinterpret_cast<const char*>(text_block + field_count), page_length()};
  }
  const int32_t* page_fields() const { return text_block; }
  // The key texts, right after the page text.
  const char* key_block() const { return reinterpret_cast<const char*>(text_block) + key_offset; }
  // The bytes the key block takes.
  std::size_t key_block_size() const {
    std::size_t total = 0;
    if (!long_keys) {
      for (uint8_t n : key_lengths) total += n;
      return total;
    }
    uint16_t lengths[2 * key_levels + 1];
    std::memcpy(lengths, key_block(), sizeof lengths);
    for (uint16_t n : lengths) total += n;
    return sizeof lengths + total;
  }

 private:
  std::string_view key_text(int k) const {
    std::size_t start = 0;
    if (!long_keys) {
      for (int i = 0; i < k; ++i) start += key_lengths[i];
      return {key_block() + start, key_lengths[k]};
    }
    uint16_t lengths[2 * key_levels + 1];
    std::memcpy(lengths, key_block(), sizeof lengths);
    for (int i = 0; i < k; ++i) start += lengths[i];
    return {key_block() + sizeof lengths + start, lengths[k]};
  }
};

// Whether n bytes (sizeof(Word) to 2 * sizeof(Word)) at x and y are the same, read as
// their first and their last word, which may overlap.
template <class Word>
bool same_head_and_tail(const char* x, const char* y, std::size_t n) {
  Word head_x, head_y, tail_x, tail_y;
  std::memcpy(&head_x, x, sizeof(Word));
  std::memcpy(&head_y, y, sizeof(Word));
  std::memcpy(&tail_x, x + n - sizeof(Word), sizeof(Word));
  std::memcpy(&tail_y, y + n - sizeof(Word), sizeof(Word));
  return head_x == head_y && tail_x == tail_y;
}

// Whether n bytes at x and y are the same; up to 16 as two words each.
inline bool same_bytes(const char* x, const char* y, std::size_t n) {
  if (n > 16) return std::memcmp(x, y, n) == 0;
  if (n >= 8) return same_head_and_tail<uint64_t>(x, y, n);
  if (n >= 4) return same_head_and_tail<uint32_t>(x, y, n);
  return n == 0 || std::memcmp(x, y, n) == 0;
}

// The eight key text lengths of a record that holds them (not long_keys), as one word.
inline uint64_t key_length_word(const index_entry& e) {
  static_assert(2 * key_levels == sizeof(uint64_t), "eight key texts make one word of lengths");
  uint64_t word;
  std::memcpy(&word, e.key_lengths, sizeof word);
  return word;
}

// The bytes of the eight key texts whose lengths make the word: its bytes summed in
// pairs, then the four pair sums by one multiplication.
inline std::size_t key_text_bytes(uint64_t lengths) {
  constexpr uint64_t even_bytes = 0x00FF00FF00FF00FFull;
  const uint64_t pairs = (lengths & even_bytes) + ((lengths >> 8) & even_bytes);
  return static_cast<std::size_t>((pairs * 0x0001000100010001ull) >> 48);
}

// True when the sort and print texts of all four levels of two entries are the same
// bytes (the encapsulators are not compared).
inline bool same_key_texts(const index_entry& a, const index_entry& b) {
  if (!a.long_keys && !b.long_keys) {
    // The eight lengths as one word, then the texts they take.
    const uint64_t lengths = key_length_word(a);
    if (lengths != key_length_word(b)) return false;
    // same_bytes, with texts of 8 to 16 bytes, the most common, tested first: this is
    // the sort's hottest path.
    const std::size_t n = key_text_bytes(lengths);
    const char* x = a.key_block();
    const char* y = b.key_block();
    if (n >= 8 && n <= 16) return same_head_and_tail<uint64_t>(x, y, n);
    if (n >= 4 && n < 8) return same_head_and_tail<uint32_t>(x, y, n);
    // Keys in UTF-8 take two bytes a letter: 17 to 32 bytes as their first and last
    // sixteen.
    if (n > 16 && n <= 32) {
      return same_head_and_tail<uint64_t>(x, y, 16) &&
             same_head_and_tail<uint64_t>(x + n - 16, y + n - 16, 16);
    }
    return n == 0 || std::memcmp(x, y, n) == 0;
  }
  for (int level = 0; level < key_levels; ++level) {
    if (a.sort_key(level) != b.sort_key(level) || a.actual_key(level) != b.actual_key(level)) {
      return false;
    }
  }
  return true;
}

// A large index holds millions of records: the record is kept at 32 bytes, about what
// an entry's line in the raw index takes.
static_assert(sizeof(index_entry) == 32, "index_entry grew: every entry of an index pays for it");

// Asks the processor for an entry's record and the texts stored just before it, ahead
// of their use (only a hint; the entry is not read).
inline void prefetch_entry(const index_entry* e) {
  __builtin_prefetch(e);
  __builtin_prefetch(reinterpret_cast<const char*>(e) - 64);
}

// The accepted records in input order. Each record is placed in the arena right after
// its texts, so that one entry is one stretch of memory; the list holds their addresses.
class entry_list {
 public:
  index_entry& push_back(arena& texts, const index_entry& e);
  // Appends a record already placed in the arena right after its texts.
  void push_back_placed(index_entry* kept) { items_.push_back(kept); }
  int64_t size() const { return static_cast<int64_t>(items_.size()); }
  bool empty() const { return items_.empty(); }
  index_entry& operator[](std::size_t k) { return *items_[k]; }
  const index_entry& operator[](std::size_t k) const { return *items_[k]; }
  // Appends the records of another list, with their input lines moved on by
  // line_offset; the other list is empty afterwards and its storage given back, so that
  // lists appended one by one never hold their records' addresses twice.
  void append(entry_list& other, int64_t line_offset) {
    for (index_entry* e : other.items_) e->set_input_line(e->input_line() + line_offset);
    items_.append(other.items_.data(), other.items_.size());
    other.items_ = record_table();
  }
  // Prepares the table for the records of one more input of the given size.
  void plan_for_input(std::size_t input_bytes) { items_.plan_for_input(input_bytes); }
  // Hands the addresses over as the entry table; the list is empty afterwards.
  record_table take_table() { return std::move(items_); }

 private:
  record_table items_;
};

// Everything the input stage keeps until exit: the records, their texts, the list, and
// the name of every input scanned (for warning heads).
struct entry_store {
  arena texts;
  entry_list list;
  std::vector<std::string_view> input_names;  // texts in the arena
};

// Why a raw entry was refused: the message its index error shows.
struct refusal {
  std::string message;

  // Sets the message; false, for the caller to return.
  template <class... Args>
  bool refuse(std::string_view fmt, const Args&... args) {
    message = format(fmt, args...);
    return false;
  }
};

// Stores the key texts of e in its lasting block, after its page if it has one (empty
// texts for absent fields).
void set_key_texts(entry_store& store, index_entry& e, const std::string_view sort[key_levels],
                   const std::string_view actual[key_levels], std::string_view encap);
// Stores a parsed page number and its text at the head of e's lasting block, before its
// key texts.
void set_page(entry_store& store, index_entry& e, std::string_view page_text,
              const page_number& page);

// The key texts of a new entry that store_entry keeps, in block order: sort 0, print 0,
// sort 1, print 1, ..., encapsulator. When [readable_from, readable_to) is not empty,
// every text lies in it (the input the scanner reads), and a short text is copied as
// whole words, which may read past its end.
struct entry_texts {
  uint16_t present = 0;  // bit k: text k is set and not empty
  const char* readable_from = nullptr;
  const char* readable_to = nullptr;

  void set(int k, std::string_view t) {
    data_[k] = t.data();
    size_[k] = static_cast<uint16_t>(t.size());
    if (t.empty()) {
      present &= static_cast<uint16_t>(~(1u << k));
    } else {
      present |= static_cast<uint16_t>(1u << k);
    }
  }
  std::string_view text(int k) const {
    return (present >> k & 1) != 0 ? std::string_view(data_[k], size_[k]) : std::string_view();
  }

 private:
  friend index_entry& store_entry(entry_store&, const entry_texts&, std::string_view,
                                  const page_number&, bool, bool, uint16_t, int64_t);
  // Only what present marks is set (a key of one text sets one).
  const char* data_[2 * key_levels + 1];
  uint16_t size_[2 * key_levels + 1];
};

// Makes and appends a new entry whole: its page fields, page text and key texts and
// then the record, in one stretch of the arena, as set_page, set_key_texts and
// append_entry together make it. The key class is that of the main sort key (under
// -utf8 when utf8 is set).
index_entry& store_entry(entry_store& store, const entry_texts& texts, std::string_view page_text,
                         const page_number& page, bool utf8, bool heading_from_form,
                         uint16_t input_index, int64_t input_line);

// Appends a fully built record with the input it came from and the line it ended on.
index_entry& append_entry(entry_store& store, const index_entry& e, uint16_t input_index,
                          int64_t input_line);
// Keeps the name of one more input for its records and warnings; its input_index.
uint16_t keep_input_name(entry_store& store, std::string_view name);
// The name of the input an entry came from.
inline std::string_view input_file(const entry_store& store, const index_entry& e) {
  return e.input_index < store.input_names.size() ? store.input_names[e.input_index]
                                                  : std::string_view();
}

// A key of digits only is a number (its value, saturated at INT32_MAX for very long
// runs; compare_number_keys orders such keys exactly); otherwise its first byte makes
// it a symbol (-1) or a letter key (-2). The text must not be empty.
int32_t key_class(std::string_view text);
// The same for a key in UTF-8 (-utf8): a key whose first character beyond ASCII is a
// punctuation mark, a symbol or a space is a symbol key too.
int32_t key_class(std::string_view text, bool utf8);

// Orders two all-digit texts by their exact decimal value (leading zeros do not count).
int compare_number_keys(std::string_view x, std::string_view y);

}  // namespace idxfmt
