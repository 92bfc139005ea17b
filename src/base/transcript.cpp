// Transcript helpers: mirroring, message heads, progress dots, the banner.
#include "base/transcript.h"

#include <cstring>
#include <limits>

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
  transcript_write(d, format("!! Input index error (file = %s, line = %d):\n   -- %s",
                             printable(input_file), input_line, message));
  ++d.counters.file_rejected;
}

void style_error(diagnostics& d, std::string_view style_file, int64_t style_line,
                 std::string_view message) {
  end_open_line(d);
  transcript_write(d, format("** Input style error (file = %s, line = %d):\n   -- %s",
                             printable(style_file), style_line, message));
  count_up(d.counters.style_errors);
}

namespace {

// The head of a warning is put together in place: texts copied, numbers written by
// put_decimal, no intermediate strings.
char* put_text(char* at, std::string_view text) {
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

}  // namespace

void output_warning(diagnostics& d, std::string_view input_file, int64_t input_line,
                    std::string_view message) {
  end_open_line(d);
  // Names with control characters are written as every message writes them.
  std::string shown_input;
  std::string shown_output;
  if (has_control_characters(input_file)) input_file = shown_input = printable_text(input_file);
  std::string_view output_name = d.output_name;
  if (has_control_characters(output_name)) output_name = shown_output = printable_text(output_name);
  // An index with many range mistakes writes a warning for a good share of its
  // entries: the text is put together in one buffer (on the stack when it fits) and
  // written in one piece.
  constexpr std::string_view input_head = "## Warning (input = ";
  constexpr std::string_view line_head = ", line = ";
  constexpr std::string_view output_head = "; output = ";
  constexpr std::string_view message_head = "):\n   -- ";
  constexpr std::size_t number_room = std::numeric_limits<int64_t>::digits10 + 2;
  const std::size_t room = input_head.size() + input_file.size() + 2 * line_head.size() +
                           2 * number_room + output_head.size() + output_name.size() +
                           message_head.size() + message.size();
  char small[512];
  std::string large;
  char* text = small;
  if (room > sizeof small) {
    large.resize(room);
    text = large.data();
  }
  char* at = put_text(text, input_head);
  at = put_text(at, input_file);
  at = put_text(at, line_head);
  at = put_decimal(at, input_line);
  at = put_text(at, output_head);
  at = put_text(at, output_name);
  at = put_text(at, line_head);
  at = put_decimal(at, d.counters.output_lines + 1);
  at = put_text(at, message_head);
  at = put_text(at, message);
  transcript_write(d, std::string_view(text, static_cast<std::size_t>(at - text)));
  ++d.counters.output_warnings;
}

void write_banner(diagnostics& d) {
  mirror_write(d, format("This is %s, ", d.program_name));
  mirror_write(d, format("%s.\n", program_version));
}

}  // namespace idxfmt
