// Line wrapping: a page group that would carry the line past line_max starts a new
// line with indent_space; the only line ends the writer inserts on its own.
#include "output/line_wrap.h"

#include <cstdint>

#include "charset/utf8.h"

namespace idxfmt {

std::size_t line_text::chars(const code_page_tables& t) {
  if (!t.utf8) return text_.size();
  // A character read from a position at least utf8_longest bytes before the end is the
  // same whatever follows; the last few bytes are counted afresh each time.
  // A combining accent U+0300..U+036F sits on the character before it: not counted.
  while (text_.size() - counted_bytes_ >= utf8_longest) {
    const utf8_char c = decode_utf8(text_, counted_bytes_);
    counted_bytes_ += c.length;
    if (c.value < 0x300 || c.value > 0x36F) ++counted_chars_;
  }
  return counted_chars_ + count_utf8_columns(std::string_view(text_).substr(counted_bytes_));
}

// The measure counts the characters of the line and of the page group (bytes in the
// 8-bit sets, UTF-8 characters in the utf8 set), and the indent of a continuation line
// (so a continuation line counts its indent_space a second time). The delim_n that may
// follow the group is not measured.
static bool break_needed(writer_state& w) {
  const int64_t bytes = static_cast<int64_t>(w.line_buffer.size()) +
                        static_cast<int64_t>(w.page_buffer.size()) + w.continuation_indent;
  // A character takes at least one byte: what fits in bytes fits in characters.
  if (bytes <= w.style.line_max || !w.tables.utf8) return bytes > w.style.line_max;
  const int64_t n = static_cast<int64_t>(w.line_buffer.chars(w.tables)) +
                    static_cast<int64_t>(char_count(w.tables, w.page_buffer)) +
                    w.continuation_indent;
  return n > w.style.line_max;
}

void wrap_line(writer_state& w, bool last) {
  bool wrap = break_needed(w);
  if (last) {
    w.out.write(w.line_buffer);
    if (wrap) {
      w.out.put('\n');
      ++w.d.counters.output_lines;
      w.out.write(w.style.indent_space);
      w.continuation_indent = w.style.indent_length;
    }
    w.out.write(w.page_buffer);
    w.line_buffer.clear();
    return;
  }
  if (wrap) {
    w.out.write(w.line_buffer);
    w.out.put('\n');
    ++w.d.counters.output_lines;
    w.line_buffer.assign(w.style.indent_space);
    w.continuation_indent = w.style.indent_length;
  }
  w.line_buffer.append(w.page_buffer);
  w.line_buffer.append(w.style.delim_n);
}

}  // namespace idxfmt
