// Line wrapping: places each formatted page group on the current output line, or
// writes the line out and continues the item on a new, indented line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "output/writer_state.h"

namespace idxfmt {

// The page group formatted at the end of line_buffer, from byte group_start on, is
// measured with the line before it. last: the group ends the item, so the line is
// written out with it; otherwise the group and delim_n stay in line_buffer.
void place_group(writer_state& w, std::size_t group_start, bool last);

// The same, with the most frequent case at hand: more pages follow and the line has
// no more bytes than line_max (a character takes at least one byte, so it fits).
inline void wrap_line(writer_state& w, std::size_t group_start, bool last) {
  if (!last && static_cast<int64_t>(w.line_buffer.size()) + w.continuation_indent <=
                   w.style.line_max) {
    w.line_buffer.append(w.style.delim_n);
    return;
  }
  place_group(w, group_start, last);
}

}  // namespace idxfmt
