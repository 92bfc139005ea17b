// The style file reader: redefines the style parameters a style file names.
#pragma once

#include <string_view>

#include "base/transcript.h"
#include "charset/code_page.h"
#include "style/style_params.h"

namespace idxfmt {

// Reads the whole style file (its bytes, as text: CR LF reads as LF) under its name.
// Never fails: every problem is a counted style error.
void read_style_file(diagnostics& d, style_params& style, const code_page_tables& tables,
                     std::string_view bytes, std::string_view name);

}  // namespace idxfmt
