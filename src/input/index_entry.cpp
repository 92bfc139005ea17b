// Entry records, the entry list and key classification.
#include "input/index_entry.h"

#include <climits>
#include <new>

namespace idxfmt {

index_entry* new_index_entry(entry_store& store) {
  return new (store.texts.allocate(sizeof(index_entry))) index_entry();
}

void append_entry(entry_list& list, index_entry* e, std::string_view input_name,
                  int32_t input_line) {
  e->input_file = input_name;
  e->input_line = input_line;
  e->next = nullptr;
  if (list.tail == nullptr) {
    list.head = e;
  } else {
    list.tail->next = e;
  }
  list.tail = e;
  ++list.size;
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
