// One accepted raw index entry, the list of all of them in input order,
// and the classification of a key as number, symbol or letter key.
#pragma once

#include <cstdint>
#include <string_view>

#include "input/arena.h"

namespace idxfmt {

inline constexpr int key_levels = 4;
inline constexpr int page_fields_max = 10;
inline constexpr int16_t duplicate_type = 9999;

// key_class values below zero; zero and above is a number.
inline constexpr int32_t key_class_symbol = -1;
inline constexpr int32_t key_class_letter = -2;

struct index_entry {
  std::string_view sort_key[key_levels];    // empty: the level is absent
  std::string_view actual_key[key_levels];  // empty: print the sort key
  int32_t key_class = 0;                    // of sort_key[0]
  std::string_view page_text;               // the second argument as read
  int32_t page_fields[page_fields_max] = {};
  int16_t field_count = 0;
  int16_t page_type = -9999;
  std::string_view encap_text;
  std::string_view input_file;
  int32_t input_line = 0;
  index_entry* next = nullptr;
};

struct entry_list {
  index_entry* head = nullptr;
  index_entry* tail = nullptr;
  int32_t size = 0;
};

// Everything the input stage keeps until exit: the records, their texts, the list.
struct entry_store {
  arena texts;
  entry_list list;
  bool four_level_notice_pending = true;  // the notice is given once per run
};

index_entry* new_index_entry(entry_store& store);
void append_entry(entry_list& list, index_entry* e, std::string_view input_name,
                  int32_t input_line);

// A key of digits only is a number (its value, saturated at INT32_MAX for very long
// runs; compare_number_keys orders such keys exactly); otherwise its first byte makes
// it a symbol (-1) or a letter key (-2). The text must not be empty.
int32_t key_class(std::string_view text);

// Orders two all-digit texts by their exact decimal value (leading zeros do not count).
int compare_number_keys(std::string_view x, std::string_view y);

}  // namespace idxfmt
