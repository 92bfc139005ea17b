// A fatal stop: the run ends with one message, the usage line and exit status 1.
// It travels as an exception so that a run can be driven in-process by tests.
#pragma once

#include <stdexcept>
#include <string>

#include "base/format.h"
#include "base/out_stream.h"

namespace idxfmt {

struct fatal_error : std::runtime_error {
  explicit fatal_error(std::string message, std::string hint_lines = {})
      : std::runtime_error(std::move(message)), hints(std::move(hint_lines)) {}
  // "Hint: ..." lines that say why, shown after the message unless -q.
  std::string hints;
};

// The usage line that follows every fatal message.
std::string usage_line(std::string_view program_name);

// Writes a stop's message and the usage line at once, taking no memory when err is a
// descriptor: the report of a stop that may be for want of memory.
// hints, when not empty, follow the message.
void write_stop_report(out_stream& err, std::string_view message, std::string_view program_name,
                       std::string_view hints = {});

// The message of a run that ran out of memory.
inline constexpr std::string_view out_of_memory_message = "Not enough core...abort.\n";

template <class... Args>
[[noreturn]] void fatal_stop(std::string_view fmt, const Args&... args) {
  throw fatal_error(format(fmt, args...));
}

// A fatal stop whose message is followed by hint lines (each ending in a line end).
template <class... Args>
[[noreturn]] void fatal_stop_hinted(std::string hints, std::string_view fmt, const Args&... args) {
  throw fatal_error(format(fmt, args...), std::move(hints));
}

}  // namespace idxfmt
