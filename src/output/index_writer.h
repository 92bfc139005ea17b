// The index writer: the sorted entry table as the formatted index.
#pragma once

#include <cstddef>

#include "base/options.h"
#include "base/out_stream.h"
#include "base/transcript.h"
#include "charset/code_page.h"
#include "input/index_entry.h"
#include "style/style_params.h"

namespace idxfmt {

// Writes the whole index to out. With options.start_page on, the starting page
// (cli/start_page.h) follows the preamble.
void write_index(diagnostics& d, const style_params& style, const run_options& options,
                 const code_page_tables& tables, index_entry* const* table, std::size_t count,
                 out_stream& out);

}  // namespace idxfmt
