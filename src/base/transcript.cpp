// Transcript helpers: mirroring, message heads, progress dots, the banner.
#include "base/transcript.h"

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

void output_warning(diagnostics& d, std::string_view input_file, int64_t input_line,
                    std::string_view message) {
  end_open_line(d);
  transcript_write(d, format("## Warning (input = %s, line = %d; output = %s, line = %d):\n   -- %s",
                             input_file, input_line, d.output_name, d.counters.output_lines + 1,
                             message));
  ++d.counters.output_warnings;
}

void write_banner(diagnostics& d) {
  mirror_write(d, format("This is %s, ", d.program_name));
  mirror_write(d, format("%s.\n", program_version));
}

}  // namespace idxfmt
