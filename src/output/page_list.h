// Page lists: how the pages of consecutive entries with equal keys merge into one
// list with implicit and explicit ranges and encapsulators, and the range warnings.
#pragma once

#include <cstdint>

#include "input/index_entry.h"
#include "output/writer_state.h"

namespace idxfmt {

// How far page b lies after page a: -1 when they have different numbers of fields or
// differ in a field before the last (other chapter or section), else the difference
// of their last fields.
int64_t page_distance(const index_entry& a, const index_entry& b);

// The current entry's keys equal the previous entry's: joins its page to the pending
// group, or writes the group into the line and starts a new one with this page.
void add_page(writer_state& w);

// Formats the pending group after the line and places it there (wrap_line). last: no
// further page of the item follows.
void flush_pages(writer_state& w, bool last);

// Opens or closes an explicit range at a range-open or range-close encapsulator and
// reports operators and encapsulators that do not fit the open range.
void check_range_marks(writer_state& w);

// An explicit range was never closed: the warning names the entry that opened it.
void report_open_range(writer_state& w);

}  // namespace idxfmt
