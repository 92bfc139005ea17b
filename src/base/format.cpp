// Formatting of message texts: the small printf subset the program's messages use.
#include "base/format.h"

#include <charconv>

namespace idxfmt {

std::string format_message(std::string_view fmt, const format_arg* args, std::size_t count) {
  std::string out;
  out.reserve(fmt.size() + 32);
  std::size_t next = 0;
  std::size_t k = 0;
  while (k < fmt.size()) {
    // The text up to the next conversion is copied as one piece.
    const std::size_t percent = fmt.find('%', k);
    if (percent == std::string_view::npos) {
      out.append(fmt.substr(k));
      break;
    }
    out.append(fmt.substr(k, percent - k));
    k = percent + 1;
    if (k >= fmt.size()) {  // a percent sign that ends the text stands for itself
      out.push_back('%');
      break;
    }
    if (fmt[k] == '%') {
      out.push_back('%');
      ++k;
      continue;
    }
    if (fmt[k] == 'l' && k + 1 < fmt.size()) ++k;  // %ld reads like %d
    const char conversion = fmt[k++];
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
        if (conversion == 'c') {
          out.push_back(static_cast<char>(a.i));
        } else {
          char digits[24];
          const auto written = std::to_chars(digits, digits + sizeof digits, a.i);
          out.append(digits, written.ptr);
        }
        break;
    }
  }
  return out;
}

}  // namespace idxfmt
