// printf-style formatting of message texts into a byte string.
// Texts are bytes: %s copies a string_view whole (zero bytes included), %c one byte,
// %d and %ld a signed integer; "%%" is a percent sign.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace idxfmt {

// A name or a piece of input echoed in a message, for %s: its control characters (C0
// and DEL) are written as ^X (^[ for ESC, ^J for a line end, ^? for DEL), so that a
// name can neither forge a line nor drive the terminal. Other bytes, printable UTF-8
// and 8-bit text included, are copied as they are.
struct printable {
  explicit printable(std::string_view t) : text(t) {}
  std::string_view text;
};

// The same as a string: text with its control characters written as ^X.
std::string printable_text(std::string_view text);
// True when text holds a control character that printable would write as ^X.
bool has_control_characters(std::string_view text);

struct format_arg {
  enum kind_t { text, integer, byte, escaped_text } kind;
  std::string_view s;
  long long i = 0;
  char c = 0;

  format_arg(std::string_view v) : kind(text), s(v) {}
  format_arg(const std::string& v) : kind(text), s(v) {}
  format_arg(const char* v) : kind(text), s(v) {}
  format_arg(printable v) : kind(escaped_text), s(v.text) {}
  format_arg(char v) : kind(byte), c(v) {}
  template <class T, class = std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, char> &&
                                              !std::is_same_v<T, bool>>>
  format_arg(T v) : kind(integer), i(static_cast<long long>(v)) {}
};

// The bytes put_decimal may write: a sign and 20 digits.
inline constexpr std::size_t decimal_room = 21;
// Writes n in decimal at at, which has room for decimal_room bytes; returns the end of
// the number.
char* put_decimal(char* at, int64_t n);

std::string format_message(std::string_view fmt, const format_arg* args, std::size_t count);

template <class... Args>
std::string format(std::string_view fmt, const Args&... args) {
  if constexpr (sizeof...(Args) == 0) {
    return format_message(fmt, nullptr, 0);
  } else {
    const format_arg list[] = {format_arg(args)...};
    return format_message(fmt, list, sizeof...(Args));
  }
}

}  // namespace idxfmt
