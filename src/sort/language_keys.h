// --lang: every distinct key text is collated once, and all of them are ranked in the
// language's order before the sort, so that a comparison of two entries compares ranks
// and never converts or collates a text. Each entry's record is copied next to its
// ranks and group; the entry table then holds the copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/options.h"
#include "base/transcript.h"
#include "charset/code_page.h"
#include "input/arena.h"
#include "input/index_entry.h"
#include "style/style_params.h"

namespace idxfmt {

struct language_entry {
  // The rank of each key text in block order (sort 0, print 0, sort 1, print 1, ...):
  // two texts have the same rank when they compare equal as keys of one level (the
  // empty text has rank 0 and comes first), else the one that comes first has the lower
  // rank. Under --licr a print key's rank is that of the text it is ordered by.
  uint32_t ranks[2 * key_levels];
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

// Replaces every record of the table with a copy that carries its ranks and group,
// kept in lasting (which must outlive the table's use). options.language must be set.
// Runs on the run's threads for a large table.
void make_language_entries(diagnostics& d, const style_params& style, const run_options& options,
                           const code_page_tables& tables, record_table& table,
                           std::vector<std::unique_ptr<arena>>& lasting);

}  // namespace idxfmt
