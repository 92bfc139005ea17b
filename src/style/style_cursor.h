// The read position in a style file: its bytes read as text (CR LF reads as LF), the
// count of lines read for the style error head, and the reporting of style errors.
// Shared by the style file reader and the page precedence check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/transcript.h"

namespace idxfmt {

// What the byte readers return at the end of the style file.
inline constexpr int style_eof = -1;

struct style_cursor {
  diagnostics& d;
  std::string_view name;   // the style file, as style error heads show it
  std::string_view bytes;  // the whole style file
  std::size_t pos = 0;     // the next byte to read
  int64_t line = 0;        // lines read so far
  // On while the specifier being handled has met no error; it decides the dot.
  bool attribute_ok = true;

  // The next byte without consuming it; a CR directly before an LF shows as the LF.
  int peek() const {
    if (pos >= bytes.size()) return style_eof;
    unsigned char c = static_cast<unsigned char>(bytes[pos]);
    if (c == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n') return '\n';
    return c;
  }

  // Consumes the next byte. Every line end counts in line the moment it is read.
  int get() {
    if (pos >= bytes.size()) return style_eof;
    unsigned char c = static_cast<unsigned char>(bytes[pos++]);
    if (c == '\r' && pos < bytes.size() && bytes[pos] == '\n') {
      c = '\n';
      ++pos;
    }
    if (c == '\n') count_up(line);
    return c;
  }

  // Consumes spaces, tabs and line ends, then the first other byte, and returns it
  // (style_eof at the end of the file).
  int skip_style_blanks();

  // Discards bytes up to and including the next line end. The discarded rest counts
  // as one line also when the end of the file ends it.
  void skip_rest_of_line();

  // A style error: the head with the current line, the message, one more in
  // style_errors, and no dot for the specifier being handled.
  void report(std::string_view message);
};

}  // namespace idxfmt
