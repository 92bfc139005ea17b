// Key splitting: the first argument of a raw entry into levels, print forms and
// the page encapsulator.
#pragma once

#include <string_view>

#include "base/options.h"
#include "base/transcript.h"
#include "input/index_entry.h"
#include "style/style_params.h"

namespace idxfmt {

// Fills sort_key, actual_key and encap_text of e; false, with the reason in why, when
// the argument is refused. The four-level notice, due once per run, goes through d.
bool split_key(diagnostics& d, const style_params& style, const run_options& options,
               entry_store& store, std::string_view first_argument, index_entry& e,
               refusal& why);

// The notice that a key has a fourth level, through mirror_write, once per run.
void four_level_notice(diagnostics& d);

}  // namespace idxfmt
