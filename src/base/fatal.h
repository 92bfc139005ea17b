// A fatal stop: the run ends with one message, the usage line and exit status 1.
// It travels as an exception so that a run can be driven in-process by tests.
#pragma once

#include <stdexcept>
#include <string>

#include "base/format.h"

namespace idxfmt {

struct fatal_error : std::runtime_error {
  explicit fatal_error(std::string message) : std::runtime_error(std::move(message)) {}
};

// The usage line that follows every fatal message.
std::string usage_line(std::string_view program_name);

template <class... Args>
[[noreturn]] void fatal_stop(std::string_view fmt, const Args&... args) {
  throw fatal_error(format(fmt, args...));
}

}  // namespace idxfmt
