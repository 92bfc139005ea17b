// Transcript helpers: mirroring, message heads, progress dots, the banner.
#include "base/transcript.h"

#include <charconv>

namespace idxfmt {

void mirror_write(diagnostics& d, std::string_view text) {
  if (d.verbose && d.err != nullptr) d.err->write(text);
  if (d.transcript != nullptr) d.transcript->write(text);
}

void transcript_write(diagnostics& d, std::string_view text) {
  if (d.transcript != nullptr) d.transcript->write(text);
}

static void end_open_line(diagnostics& d) {
  if (d.dots_pending) {
    transcript_write(d, "\n");
    d.dots_pending = false;
  }
}

void index_error(diagnostics& d, std::string_view input_file, int64_t input_line,
                 std::string_view message) {
  end_open_line(d);
  transcript_write(d, format("!! Input index error (file = %s, line = %d):\n   -- %s", input_file,
                             input_line, message));
  ++d.counters.file_rejected;
}

void style_error(diagnostics& d, std::string_view style_file, int64_t style_line,
                 std::string_view message) {
  end_open_line(d);
  transcript_write(d, format("** Input style error (file = %s, line = %d):\n   -- %s", style_file,
                             style_line, message));
  count_up(d.counters.style_errors);
}

static void append_decimal(std::string& out, int64_t n) {
  char digits[24];
  const auto written = std::to_chars(digits, digits + sizeof digits, n);
  out.append(digits, written.ptr);
}

void output_warning(diagnostics& d, std::string_view input_file, int64_t input_line,
                    std::string_view message) {
  end_open_line(d);
  // An index with many range mistakes writes a warning for a good share of its
  // entries: the text is put together directly, in a buffer kept from one warning to
  // the next, and written in one piece.
  thread_local std::string text;
  text.clear();
  text.append("## Warning (input = ");
  text.append(input_file);
  text.append(", line = ");
  append_decimal(text, input_line);
  text.append("; output = ");
  text.append(d.output_name);
  text.append(", line = ");
  append_decimal(text, d.counters.output_lines + 1);
  text.append("):\n   -- ");
  text.append(message);
  transcript_write(d, text);
  ++d.counters.output_warnings;
}

void write_banner(diagnostics& d) {
  mirror_write(d, format("This is %s, ", d.program_name));
  mirror_write(d, format("%s.\n", program_version));
}

}  // namespace idxfmt
