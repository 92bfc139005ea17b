// The raw index file scanner: turns every well-formed line of one input into an
// index_entry on the entry list, and reports every malformed line.
#pragma once

#include <string_view>

#include "driver/options.h"
#include "driver/transcript.h"
#include "input/index_entry.h"
#include "style/style_params.h"

namespace idxfmt {

// Scans one whole input (a file's bytes or standard input's), as text: a carriage
// return directly followed by a line feed reads as the line feed alone.
// input_name must live until exit (records refer to it).
void scan_index_file(diagnostics& d, const style_params& style, const run_options& options,
                     entry_store& store, std::string_view bytes, std::string_view input_name);

}  // namespace idxfmt
