// Line wrapping: places each formatted page group on the current output line, or
// writes the line out and continues the item on a new, indented line.
#pragma once

#include "output/writer_state.h"

namespace idxfmt {

// Places page_buffer after line_buffer. last: the group ends the item, so the line is
// written out with it; otherwise the group and delim_n stay in line_buffer.
void wrap_line(writer_state& w, bool last);

}  // namespace idxfmt
