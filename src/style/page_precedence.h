// Page precedence: checks a page_precedence value and lays out the bands of page
// field values, one per page number type, in the order the value names.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "style/style_cursor.h"
#include "style/style_params.h"

namespace idxfmt {

// The type number of a precedence letter (r R n a A, case-sensitive), or -1.
int page_type_of_letter(char letter);

// The first problem of a precedence value as its style error message, or an empty
// text when the value is accepted (the empty value is accepted).
std::string page_precedence_problem(std::string_view value);

// The offsets, by type number, for an accepted value: the named types first in the
// value's order, then the others in type-number order, each band right after the last.
std::array<int32_t, page_type_count> page_offsets_for(std::string_view value);

// Checks style.page_precedence as it stands after its specifier was handled. Accepted:
// every page_type_offsets entry is recomputed. Refused: the rest of the current style
// file line is discarded, one style error is reported and the offsets stay unchanged.
bool compute_page_offsets(style_cursor& in, style_params& style);

}  // namespace idxfmt
