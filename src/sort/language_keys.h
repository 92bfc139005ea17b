// --lang: every entry's collation keys and group, made once before the sort, so that
// no comparison converts or collates a text. Each entry's record is copied next to
// what was made for it; the entry table then holds the copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "base/options.h"
#include "charset/language.h"
#include "input/arena.h"
#include "input/index_entry.h"

namespace idxfmt {

struct language_entry {
  // The collation keys of the entry's key texts in block order (sort 0, print 0, sort 1,
  // print 1, ...), each ending in its zero byte; an empty text has the zero byte alone.
  // Under --licr a print key's is that of the text it is ordered by.
  const char* keys;
  // The letter bucket that groups the entry, or no_language_group when the key is no
  // letter key, lies before the letters or in another script, or its heading cannot be
  // written in the run's character set: such keys are grouped as without --lang.
  int32_t group;
  uint32_t reserved;
  index_entry entry;
};

inline constexpr int32_t no_language_group = -1;

// The language data of an entry of a table that make_language_entries made.
inline const language_entry& language_entry_of(const index_entry* e) {
  return *reinterpret_cast<const language_entry*>(reinterpret_cast<const char*>(e) -
                                                  offsetof(language_entry, entry));
}

// The collation key of text k (in block order) of such an entry, without its zero byte.
inline std::string_view language_key(const index_entry* e, int k) {
  const char* p = language_entry_of(e).keys;
  for (int i = 0; i < k; ++i) p += std::strlen(p) + 1;
  return {p, std::strlen(p)};
}

// Replaces every record of the table with a copy that carries its collation keys and
// group, kept in lasting (which must outlive the table's use). Runs on the run's threads
// for a large table.
void make_language_entries(const language_order& order, const run_options& options,
                           record_table& table, std::vector<std::unique_ptr<arena>>& lasting);

}  // namespace idxfmt
