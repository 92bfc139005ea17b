// A fatal stop: the run ends with one message, the usage line and exit status 1.
// It travels as an exception so that a run can be driven in-process by tests.
#pragma once

#include <stdexcept>
#include <string>

#include "base/format.h"
#include "base/out_stream.h"

namespace idxfmt {

struct fatal_error : std::runtime_error {
  explicit fatal_error(std::string message) : std::runtime_error(std::move(message)) {}
};

// The usage line that follows every fatal message.
std::string usage_line(std::string_view program_name);

// Writes a stop's message and the usage line at once, taking no memory when err is a
// descriptor: the report of a stop that may be for want of memory.
void write_stop_report(out_stream& err, std::string_view message, std::string_view program_name);

// The message of a run that ran out of memory.
inline constexpr std::string_view out_of_memory_message = "Not enough core...abort.\n";

template <class... Args>
[[noreturn]] void fatal_stop(std::string_view fmt, const Args&... args) {
  throw fatal_error(format(fmt, args...));
}

}  // namespace idxfmt
