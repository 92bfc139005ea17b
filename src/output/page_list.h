// Page lists: how the pages of consecutive entries with equal keys merge into one
// list with implicit and explicit ranges and encapsulators, and the range warnings.
#pragma once

#include <cstdint>

#include "input/index_entry.h"
#include "output/line_wrap.h"
#include "output/writer_state.h"

namespace idxfmt {

// How far page b lies after page a: -1 when they have different numbers of fields or
// differ in a field before the last (other chapter or section), else the difference
// of their last fields.
inline int64_t page_distance(const index_entry& a, const index_entry& b) {
  if (a.field_count != b.field_count) return -1;
  const int last = a.field_count - 1;
  if (last < 0) return 0;  // a record always has a field; two without are the same page
  const int32_t* fa = a.page_fields();
  const int32_t* fb = b.page_fields();
  for (int i = 0; i < last; ++i) {
    if (fa[i] != fb[i]) return -1;
  }
  // Fields are 32-bit; their difference is taken in 64 bits so that it cannot wrap.
  return static_cast<int64_t>(fb[last]) - fa[last];
}

// The current entry's keys equal the previous entry's: joins its page to the pending
// group, or writes the group into the line and starts a new one with this page.
void add_page(writer_state& w);

// Formats the pending group after the line and places it there (wrap_line). last: no
// further page of the item follows.
void flush_pages(writer_state& w, bool last);

// flush_pages for a group without encapsulator: a group of one page, the most frequent,
// goes onto the line at once.
inline void flush_plain_pages(writer_state& w, bool last) {
  if (w.pending_first != w.pending_last) {
    flush_pages(w, last);
    return;
  }
  line_text& line = w.line_buffer;
  const std::size_t group_start = line.size();
  line.append(w.pending_first->page_text());
  w.range_merged = false;
  if (!last && static_cast<int64_t>(line.size()) + w.continuation_indent <= w.style.line_max) {
    line.append(w.texts.delim_n);
  } else {
    wrap_line(w, group_start, last);
  }
}

// add_page where no explicit range is open and neither the current entry nor the
// pending group has an encapsulator (the most frequent case): the page joins the group
// as the same or the next page of the same type, or the group, when it is one page,
// goes onto the line at once. No warning is due here.
inline void add_plain_page(writer_state& w) {
  const index_entry& cur = *w.current_entry;
  const int64_t d = page_distance(*w.pending_last, cur);
  const bool same_type = w.previous_entry->page_type == cur.page_type;
  if (same_type && (d == 0 || (d == 1 && w.options.implicit_ranges))) {
    w.pending_last = &cur;
    return;
  }
  flush_plain_pages(w, false);
  w.pending_first = w.pending_last = &cur;
}

// Opens or closes an explicit range at a range-open or range-close encapsulator and
// reports operators and encapsulators that do not fit the open range.
void check_range_marks(writer_state& w);

// An explicit range was never closed: the warning names the entry that opened it.
void report_open_range(writer_state& w);

}  // namespace idxfmt
