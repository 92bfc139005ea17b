// The state of one output pass, shared by the index writer, the page lists and the
// line wrapping: the entries being written, the pending page group, the explicit
// range, and the two texts in which the current line and the latest pages are built.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/options.h"
#include "base/out_stream.h"
#include "base/transcript.h"
#include "charset/code_page.h"
#include "input/index_entry.h"
#include "style/style_params.h"

namespace idxfmt {

// A style text with a copy padded to 16 bytes, which the line takes with one store when
// the text is that short.
struct padded_text {
  std::string_view text;
  char bytes[16] = {};
  bool padded = false;

  padded_text() = default;
  explicit padded_text(std::string_view t) : text(t), padded(t.size() <= sizeof bytes) {
    if (padded && !t.empty()) std::memcpy(bytes, t.data(), t.size());
  }
};

// The unfinished output line. Its characters are counted as it grows, so that
// measuring the line after each page group costs only the bytes added since the last
// measure, not the whole line again (one key with many thousands of pages and a large
// line_max would otherwise take time that grows with the square of its pages).
// The line grows by many short texts (a page, a delimiter), so it keeps its own
// storage and copies a short text with a few loads and stores instead of a call.
class line_text {
 public:
  line_text() = default;
  line_text(const line_text&) = delete;
  line_text& operator=(const line_text&) = delete;

  void assign(std::string_view text) {
    size_ = 0;
    restart_count();
    append(text);
  }
  void assign(std::size_t n, char c) { assign(std::string(n, c)); }
  line_text& operator=(std::string_view text) {
    assign(text);
    return *this;
  }
  void append(std::string_view text) {
    if (text.size() > capacity_ - size_) {
      append_growing(text);
      return;
    }
    copy_bytes(data_.get() + size_, text.data(), text.size());
    size_ += text.size();
  }
  line_text& operator+=(std::string_view text) {
    append(text);
    return *this;
  }
  // A style text: one 16-byte store when it is that short.
  void append(const padded_text& t) {
    if (!t.padded) {
      append(t.text);
      return;
    }
    if (capacity_ - size_ < sizeof t.bytes) grow(sizeof t.bytes);
    std::memcpy(data_.get() + size_, t.bytes, sizeof t.bytes);
    size_ += t.text.size();
  }
  // Puts text in place of the first n bytes; the rest moves along after it. The text
  // must not lie in the line itself.
  void replace_front(std::size_t n, std::string_view text);
  void clear() {
    size_ = 0;
    restart_count();
  }
  void reserve(std::size_t n) {
    if (n > capacity_) grow(n - size_);
  }

  std::size_t size() const { return size_; }
  std::string_view view() const { return {data_.get(), size_}; }
  operator std::string_view() const { return view(); }

  // The number of characters in the line: bytes in the 8-bit sets, UTF-8 characters
  // (combining accents not counted) in the utf8 set, exactly as char_count gives them
  // for the whole line.
  std::size_t chars(const code_page_tables& t) { return chars(t, size_); }
  // The same for the first end bytes of the line. Between two restarts of the count,
  // end must not go down.
  std::size_t chars(const code_page_tables& t, std::size_t end);

 private:
  // New storage with room for at least more bytes after the line, the line copied
  // into it; capacity_ is its size.
  std::unique_ptr<char[]> larger_storage(std::size_t more);
  // Makes room for at least more bytes after the line, keeping the line.
  void grow(std::size_t more);
  // Appends a text that does not fit: into new storage, so that a text taken from the
  // line itself is still there to be copied.
  void append_growing(std::string_view text);
  void restart_count() {
    counted_bytes_ = 0;
    counted_chars_ = 0;
  }

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  // The first counted_bytes_ bytes hold counted_chars_ characters. Counting stops
  // short of the last bytes, whose character may still be completed by the next text.
  std::size_t counted_bytes_ = 0;
  std::size_t counted_chars_ = 0;
};

// What a slice of the index written ahead of time reported, in order, for replay: the
// warnings, each with the progress ticks before it and the output line (counted from
// the slice's start) it stands before, and the ticks after the last one.
struct writer_log {
  struct warning {
    int64_t ticks_before = 0;
    const index_entry* entry = nullptr;
    int64_t output_lines = 0;
    std::string message;
  };
  std::vector<warning> warnings;
  int64_t ticks = 0;
};

struct writer_state {
  writer_state(diagnostics& diag, const style_params& style_in, const run_options& options_in,
               const code_page_tables& tables_in, const entry_store& entries_in,
               out_stream& out_in)
      : d(diag),
        style(style_in),
        options(options_in),
        tables(tables_in),
        entries(entries_in),
        out(out_in),
        texts(style_in) {
    line_buffer.reserve(2048);
  }

  // What the pass reads and where it writes; output_lines and output_warnings live in
  // d.counters.
  diagnostics& d;
  const style_params& style;
  const run_options& options;
  const code_page_tables& tables;
  const entry_store& entries;  // where the records keep the names of their inputs
  out_stream& out;

  const index_entry* current_entry = nullptr;
  const index_entry* previous_entry = nullptr;  // duplicates skipped do not count
  int item_level = 0;      // first level where the keys differ; 4 when all are equal
  uint32_t group = 0;      // the group letter of current_entry's key (charset/collation.h)
  int previous_level = 0;  // item_level as it was before the current entry
  std::string_view current_encap_text;  // the current entry's encapsulator as written
  std::string_view current_encap;  // without a leading range-open or range-close
  range_marks current_marks;       // what that leading byte was

  // The pending page group: pages accepted for the current item, not yet formatted.
  const index_entry* pending_first = nullptr;
  const index_entry* pending_last = nullptr;
  std::string_view pending_encap;

  bool in_explicit_range = false;
  const index_entry* range_opener = nullptr;
  bool range_merged = false;  // pages were joined while an explicit range was open

  // The unfinished output line: item text, then pages; each page group is formatted at
  // its end and measured there (line_wrap.h). Grown as long lines need, and reused:
  // assigning keeps the capacity, so once the longest line has been seen nothing more
  // is allocated.
  line_text line_buffer;
  int32_t continuation_indent = 0;  // indent_length after a break inside the item

  // The style texts the line takes most often, padded (the style does not change
  // during a pass).
  struct padded_style {
    explicit padded_style(const style_params& s)
        : item{padded_text(s.item[0]), padded_text(s.item[1]), padded_text(s.item[2]),
               padded_text(s.item[3])},
          item_deeper{padded_text(s.item_deeper[0]), padded_text(s.item_deeper[1]),
                      padded_text(s.item_deeper[2]), padded_text(s.item_deeper[3])},
          item_within{padded_text(s.item_within[0]), padded_text(s.item_within[1]),
                      padded_text(s.item_within[2]), padded_text(s.item_within[3])},
          delim{padded_text(s.delim[0]), padded_text(s.delim[1]), padded_text(s.delim[2]),
                padded_text(s.delim[3])},
          delim_n(s.delim_n),
          delim_r(s.delim_r),
          encap_prefix(s.encap_prefix),
          encap_infix(s.encap_infix),
          encap_suffix(s.encap_suffix) {}
    padded_text item[key_levels];
    padded_text item_deeper[key_levels];
    padded_text item_within[key_levels];
    padded_text delim[key_levels];
    padded_text delim_n;
    padded_text delim_r;
    padded_text encap_prefix;
    padded_text encap_infix;
    padded_text encap_suffix;
  };
  padded_style texts;

  // The warnings about range operators name the style's operator characters: each
  // text is formatted when first needed and kept for the rest of the pass.
  std::string extra_open_message;
  std::string unmatched_close_message;
  std::string unmatched_open_message;
  // The warnings that name an encapsulator are put together here.
  std::string encap_message;

  // A slice written ahead of time logs its warnings and ticks here instead.
  writer_log* log = nullptr;
};

// One output warning about an entry, at the next output line.
inline void output_warning(writer_state& w, const index_entry& entry, std::string_view message) {
  if (w.log != nullptr) {
    w.log->warnings.push_back({w.log->ticks, &entry, w.d.counters.output_lines, std::string(message)});
    w.log->ticks = 0;
    return;
  }
  output_warning(w.d, input_file(w.entries, entry), entry.input_line(), message);
}

}  // namespace idxfmt
