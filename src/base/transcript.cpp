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

void index_error_head(diagnostics& d) {
  end_open_line(d);
  transcript_write(d, format("!! Input index error (file = %s, line = %d):\n   -- ", d.input_name,
                             d.input_line_number));
}

void style_error_head(diagnostics& d) {
  end_open_line(d);
  transcript_write(d, format("** Input style error (file = %s, line = %d):\n   -- ", d.style_path,
                             d.style_line));
}

void warning_head(diagnostics& d, std::string_view input_file, int32_t input_line) {
  end_open_line(d);
  transcript_write(d, format("## Warning (input = %s, line = %d; output = %s, line = %d):\n   -- ",
                             input_file, input_line, d.output_name,
                             d.counters.output_lines + 1));
}

void write_banner(diagnostics& d) {
  mirror_write(d, format("This is %s, ", d.program_name));
  mirror_write(d, format("%s.\n", program_version));
}

}  // namespace idxfmt
