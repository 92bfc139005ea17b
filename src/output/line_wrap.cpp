// Line wrapping: a page group that would carry the line past line_max starts a new
// line with indent_space; the only line ends the writer inserts on its own.
#include "output/line_wrap.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "charset/utf8.h"

namespace idxfmt {

std::unique_ptr<char[]> line_text::larger_storage(std::size_t more) {
  std::size_t capacity = capacity_ < 64 ? 64 : capacity_;
  while (capacity - size_ < more) capacity *= 2;
  auto data = std::make_unique<char[]>(capacity);
  if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
  capacity_ = capacity;
  return data;
}

void line_text::grow(std::size_t more) { data_ = larger_storage(more); }

void line_text::append_growing(std::string_view text) {
  auto data = larger_storage(text.size());
  if (!text.empty()) std::memcpy(data.get() + size_, text.data(), text.size());
  data_ = std::move(data);
  size_ += text.size();
}

void line_text::replace_front(std::size_t n, std::string_view text) {
  const std::size_t rest = size_ - n;
  if (text.size() > n && text.size() - n > capacity_ - size_) grow(text.size() - n);
  if (rest > 0 && text.size() != n) std::memmove(data_.get() + text.size(), data_.get() + n, rest);
  if (!text.empty()) std::memcpy(data_.get(), text.data(), text.size());
  size_ = text.size() + rest;
  restart_count();
}

std::size_t line_text::chars(const code_page_tables& t, std::size_t end) {
  if (!t.utf8) return end;
  // A character read from a position at least utf8_longest bytes before the end is the
  // same whatever follows; the last few bytes are counted afresh each time.
  // A combining accent U+0300..U+036F sits on the character before it: not counted.
  const std::string_view text(data_.get(), end);
  if (end < counted_bytes_) restart_count();  // not expected: count again from the start
  if (end - counted_bytes_ >= utf8_longest) {
    counted_chars_ += count_utf8_columns_from(text, counted_bytes_, end - utf8_longest + 1);
  }
  return counted_chars_ + count_utf8_columns(text.substr(counted_bytes_));
}

// The measure counts the characters of the line and of the page group (bytes in the
// 8-bit sets, UTF-8 characters in the utf8 set), and the indent of a continuation line
// (so a continuation line counts its indent_space a second time). The delim_n that may
// follow the group is not measured.
static bool break_needed(writer_state& w, std::size_t group_start) {
  const int64_t bytes = static_cast<int64_t>(w.line_buffer.size()) + w.continuation_indent;
  // A character takes at least one byte: what fits in bytes fits in characters.
  if (bytes <= w.style.line_max || !w.tables.utf8) return bytes > w.style.line_max;
  const int64_t n =
      static_cast<int64_t>(w.line_buffer.chars(w.tables, group_start)) +
      static_cast<int64_t>(char_count(w.tables, w.line_buffer.view().substr(group_start))) +
      w.continuation_indent;
  return n > w.style.line_max;
}

// The line is written in the same two pieces, before and after a break, as when the
// group was kept apart from it, so that the output buffer is flushed at the same places.
void place_group(writer_state& w, std::size_t group_start, bool last) {
  const bool wrap = break_needed(w, group_start);
  line_text& line = w.line_buffer;
  if (last) {
    if (wrap) {
      w.out.write(line.view().substr(0, group_start));
      w.out.put('\n');
      ++w.d.counters.output_lines;
      w.out.write(w.style.indent_space);
      w.continuation_indent = w.style.indent_length;
      w.out.write(line.view().substr(group_start));
    } else {
      w.out.write_split(line.view(), group_start);
    }
    line.clear();
    return;
  }
  if (wrap) {
    w.out.write(line.view().substr(0, group_start));
    w.out.put('\n');
    ++w.d.counters.output_lines;
    line.replace_front(group_start, w.style.indent_space);
    w.continuation_indent = w.style.indent_length;
  }
  line.append(w.style.delim_n);
}

}  // namespace idxfmt
