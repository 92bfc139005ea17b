// One accepted raw index entry, the list of all of them in input order,
// and the classification of a key as number, symbol or letter key.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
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
  std::string_view encap_text() const {
    // The encapsulator follows the eight key texts.
    if (!long_keys) return {key_block() + byte_sum(key_length_word()), key_lengths[2 * key_levels]};
    return key_text(2 * key_levels);
  }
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

  // Whether the record holds the lengths of its texts (none is longer than short_key_max).
  bool short_texts() const { return !long_keys; }

  // The eight key text lengths of a record that holds them (short_texts()), as one word.
  uint64_t key_length_word() const {
    static_assert(2 * key_levels == sizeof(uint64_t), "eight key texts make one word of lengths");
    return load_word(key_lengths);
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

// True when the sort and print texts of all four levels of two entries are the same
// bytes (the encapsulators are not compared).
inline bool same_key_texts(const index_entry& a, const index_entry& b) {
  if (!a.long_keys && !b.long_keys) {
    // The eight lengths as one word, then the texts they take (the sort's hottest path).
    const uint64_t lengths = a.key_length_word();
    if (lengths != b.key_length_word()) return false;
    return same_bytes(a.key_block(), b.key_block(), byte_sum(lengths));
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
  prefetch(e);
  prefetch(reinterpret_cast<const char*>(e) - 64);
}

// The same, and the record's last byte, which may lie in the next cache line (records
// are not aligned to their size).
inline void prefetch_whole_entry(const index_entry* e) {
  prefetch_entry(e);
  prefetch(reinterpret_cast<const char*>(e) + sizeof(index_entry) - 1);
}

// Tells, for a run of entries, which have the same key texts as its first one and no
// encapsulator: same_key_texts, with what is the same for every entry of the run
// found once.
class same_keys_run {
 public:
  explicit same_keys_run(const index_entry& first)
      : first_(first),
        lengths_(first.short_texts() ? first.key_length_word() : 0),
        key_bytes_(byte_sum(lengths_)) {}
  // Whether takes() can find any entry: keys whose lengths the record does not hold are
  // never looked at by the run (the general way compares them).
  bool usable() const { return first_.short_texts(); }
  // For a usable run: whether e has the first entry's key texts and no encapsulator.
  bool takes(const index_entry& e) const {
    return e.key_lengths[2 * key_levels] == 0 && e.short_texts() &&
           e.key_length_word() == lengths_ &&
           same_bytes(e.key_block(), first_.key_block(), key_bytes_);
  }

 private:
  const index_entry& first_;
  uint64_t lengths_;
  std::size_t key_bytes_;
};

// For entries with short_texts(): whether two have the same eight key texts, the same
// encapsulator and the same page fields (everything the order reads of them).
bool same_texts_and_fields(const index_entry& a, const index_entry& b);
// A hash of what same_texts_and_fields compares, for an entry with short_texts().
uint64_t texts_and_fields_hash(const index_entry& e);

// A hash of the eight key texts (what same_key_texts compares), for any entry.
uint64_t key_texts_hash(const index_entry& e);
// For entries with short_texts(): appends a copy of the eight key texts and their lengths
// to out, and tells whether an entry has the key texts of the copy that begins at copy.
void append_key_texts(const index_entry& e, std::string& out);
bool same_key_texts_as(const char* copy, const index_entry& e);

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
  // line_offset (records not touched when it is 0); the other list is empty afterwards
  // and its storage given back, so that lists appended one by one never hold their
  // records' addresses twice.
  void append(entry_list& other, int64_t line_offset) {
    if (line_offset != 0) {
      for (index_entry* e : other.items_) e->set_input_line(e->input_line() + line_offset);
    }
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
