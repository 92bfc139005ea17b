// Formatting of message texts: the small printf subset the program's messages use.
#include "base/format.h"

namespace idxfmt {

std::string format_message(std::string_view fmt, const format_arg* args, std::size_t count) {
  std::string out;
  out.reserve(fmt.size() + 32);
  std::size_t next = 0;
  for (std::size_t k = 0; k < fmt.size(); ++k) {
    char ch = fmt[k];
    if (ch != '%' || k + 1 >= fmt.size()) {
      out.push_back(ch);
      continue;
    }
    ++k;
    if (fmt[k] == '%') {
      out.push_back('%');
      continue;
    }
    if (fmt[k] == 'l' && k + 1 < fmt.size()) ++k;  // %ld reads like %d
    if (next >= count) continue;
    const format_arg& a = args[next++];
    switch (a.kind) {
      case format_arg::text:
        out.append(a.s);
        break;
      case format_arg::byte:
        out.push_back(a.c);
        break;
      case format_arg::integer:
        if (fmt[k] == 'c') {
          out.push_back(static_cast<char>(a.i));
        } else {
          out.append(std::to_string(a.i));
        }
        break;
    }
  }
  return out;
}

}  // namespace idxfmt
