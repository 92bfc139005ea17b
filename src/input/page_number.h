// Page number parsing: typed fields joined by the page compositor.
#pragma once

#include <string_view>

#include "base/transcript.h"
#include "input/index_entry.h"
#include "style/style_params.h"

namespace idxfmt {

// Reads the fields of a page number into page. On failure the message has been
// written under the index error head and file_rejected counted.
bool parse_page_number(diagnostics& d, const style_params& style, std::string_view text,
                       page_number& page);

}  // namespace idxfmt
