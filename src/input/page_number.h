// Page number parsing: typed fields joined by the page compositor.
#pragma once

#include <string_view>

#include "input/index_entry.h"
#include "style/style_params.h"

namespace idxfmt {

// Reads the fields of a page number into page; false, with the reason in why, when the
// text is refused.
bool parse_page_number(const style_params& style, std::string_view text, page_number& page,
                       refusal& why);

}  // namespace idxfmt
