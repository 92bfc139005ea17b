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
#include "charset/language.h"
#include "input/arena.h"
#include "input/index_entry.h"
#include "style/style_params.h"

namespace idxfmt {

// The rank of each key text of an entry in block order (sort 0, print 0, sort 1, print
// 1, ...): two texts have the same rank when they compare equal as keys of one level (the
// empty text has rank 0 and comes first), else the one that comes first has the lower
// rank. Under --licr a print key's rank is that of the text it is ordered by. They are
// kept right after the entry's record, whose copy make_language_entries lays out with
// its texts as the scanner does, so that a comparison reads one stretch of memory.
inline const uint32_t* language_ranks_of(const index_entry* e) {
  return reinterpret_cast<const uint32_t*>(record_trailer(e));
}

// Replaces every record of the table with a copy that carries its ranks, kept in lasting
// (which must outlive the table's use), and gives order the group of every rank of a
// main key (language_order::group_of_rank). options.language must be order. Runs on the
// run's threads for a large table.
void make_language_entries(diagnostics& d, const style_params& style, const run_options& options,
                           const code_page_tables& tables, language_order& order,
                           record_table& table, std::vector<std::unique_ptr<arena>>& lasting);

}  // namespace idxfmt
