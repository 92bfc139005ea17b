// For the sort's tests: a table sorted by sort_entries (prefixes, walks, ranks, classes,
// threads) must come out as its copy sorted by the plain comparator alone.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/out_stream.h"
#include "sort/order.h"
#include "sort/order_prefix.h"
#include "sort/sort_entries.h"
#include "sort/sort_table.h"

namespace idxfmt {

// Sorts fast by sort_entries and plain (a copy of the same entries) by the plain
// comparator, and expects the same order, duplicate marks and comparison count.
inline void expect_sort_as_plain(const style_params& style, const run_options& options,
                                 const code_page_tables& tables, record_table& fast,
                                 record_table& plain, const std::string& what) {
  out_stream sink;
  diagnostics d1, d2;
  d1.err = d1.transcript = d2.err = d2.transcript = &sink;
  d1.verbose = d2.verbose = false;
  sort_entries(d1, style, options, tables, fast);
  order_context ctx{d2, tables, options.german_sort, options.letter_order, style.range_open,
                    style.range_close};
  sort_table(plain.data(), plain.size(), [&](index_entry* p, index_entry* q) {
    ++d2.counters.comparisons;
    return order_entries(ctx, p, q);
  });
  ASSERT_EQ(d1.counters.comparisons, d2.counters.comparisons) << what;
  for (std::size_t k = 0; k < fast.size(); ++k) {
    ASSERT_EQ(fast[k]->input_line(), plain[k]->input_line()) << what << " position " << k;
    ASSERT_EQ(fast[k]->page_type, plain[k]->page_type) << what << " position " << k;
  }
}

}  // namespace idxfmt
