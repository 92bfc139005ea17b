// LaTeX sources named as inputs by mistake (book.tex where book.idx was meant, as a
// shell's completion offers): found before any output is opened, so that the index
// written by the last good run stays.
#pragma once

#include <string>
#include <string_view>

namespace idxfmt {

// Whether a name ends in the extension of a LaTeX source or auxiliary file (.tex,
// .ltx, .dtx, .sty, .cls, .bib, .aux), in either letter case.
bool latex_source_name(std::string_view name);

// Whether some line of the bytes begins, after blanks and tabs, with the keyword.
bool holds_entry_line(std::string_view bytes, std::string_view keyword);

}  // namespace idxfmt
