// The index writer: the sorted entry table as the formatted index.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "base/options.h"
#include "base/out_stream.h"
#include "base/transcript.h"
#include "charset/code_page.h"
#include "input/index_entry.h"
#include "style/style_params.h"

namespace idxfmt {

// Writes the whole index to out: the table's records, which entries holds (with the
// names of their inputs). A starting page, when given, follows the preamble between
// setpage_prefix and setpage_suffix.
void write_index(diagnostics& d, const style_params& style, const run_options& options,
                 const code_page_tables& tables, const entry_store& entries,
                 index_entry* const* table, std::size_t count,
                 std::optional<std::string_view> start_page, out_stream& out);

}  // namespace idxfmt
