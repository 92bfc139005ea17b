// The sort step: the entry table in index order, with the progress line and the
// comparison count.
#pragma once

#include "base/options.h"
#include "base/transcript.h"
#include "charset/code_page.h"
#include "input/index_entry.h"
#include "style/style_params.h"

namespace idxfmt {

// Sorts the entry table in place, with the progress line and the comparison count. The
// sort lays its own elements over the table's storage, so that a large index never
// holds the table and the sort's copy at once.
void sort_entries(diagnostics& d, const style_params& style, const run_options& options,
                  const code_page_tables& tables, record_table& table);

}  // namespace idxfmt
