// Reading a style file byte by byte: blanks, the rest of a line, and style errors
// reported under the style error head.
#include "style/style_cursor.h"

namespace idxfmt {

int style_cursor::skip_style_blanks() {
  for (;;) {
    int c = get();
    if (c != ' ' && c != '\t' && c != '\n') return c;
  }
}

void style_cursor::skip_rest_of_line() {
  for (;;) {
    int c = get();
    if (c == '\n') return;  // get() has counted it
    if (c == style_eof) {
      count_up(line);
      return;
    }
  }
}

void style_cursor::report(std::string_view message) {
  style_error(d, name, line, message);
  attribute_ok = false;
}

}  // namespace idxfmt
