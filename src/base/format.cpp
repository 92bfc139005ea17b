// Formatting of message texts: the small printf subset the program's messages use.
#include "base/format.h"

#include <cstring>

namespace idxfmt {

// The digits are made two at a time from the last into a buffer, and the 20 bytes that
// end there copied at once.
char* put_decimal(char* at, int64_t n) {
  static constexpr char pairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  uint64_t v = static_cast<uint64_t>(n);
  if (n < 0) {
    *at++ = '-';
    v = 0 - v;
  }
  char digits[40] = {};
  char* const end = digits + 20;
  char* p = end;
  while (v >= 100) {
    const uint64_t rest = v / 100;
    p -= 2;
    std::memcpy(p, pairs + 2 * (v - 100 * rest), 2);
    v = rest;
  }
  if (v >= 10) {
    p -= 2;
    std::memcpy(p, pairs + 2 * v, 2);
  } else {
    *--p = static_cast<char>('0' + v);
  }
  std::memcpy(at, p, 20);
  return at + (end - p);
}


namespace {

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

void append_printable(std::string& out, std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (!is_control(byte)) {
      out.push_back(c);
      continue;
    }
    out.push_back('^');
    out.push_back(byte == 0x7F ? '?' : static_cast<char>(byte + 0x40));
  }
}

}  // namespace

bool has_control_characters(std::string_view text) {
  for (char c : text) {
    if (is_control(static_cast<unsigned char>(c))) return true;
  }
  return false;
}

std::string printable_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_printable(out, text);
  return out;
}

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
      case format_arg::escaped_text:
        append_printable(out, a.s);
        break;
      case format_arg::byte:
        out.push_back(a.c);
        break;
      case format_arg::integer:
        if (conversion == 'c') {
          out.push_back(static_cast<char>(a.i));
        } else {
          char digits[decimal_room];
          out.append(digits, put_decimal(digits, a.i));
        }
        break;
    }
  }
  return out;
}

}  // namespace idxfmt
