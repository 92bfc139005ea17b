// The usage line shown after every fatal message, and the report of a stop written
// without taking memory.
#include "base/fatal.h"

namespace idxfmt {

namespace {

constexpr std::string_view usage_head = "Usage: ";
constexpr std::string_view usage_tail =
    " [-win|-koi|-alt] [-ilqrcgz] [-s sty] [-o ind] [-t log] [-p num] [idx0 idx1 ...]\n";

}  // namespace

std::string usage_line(std::string_view program_name) {
  std::string line(usage_head);
  line.append(program_name);
  line.append(usage_tail);
  return line;
}

void write_stop_report(out_stream& err, std::string_view message, std::string_view program_name,
                       std::string_view hints) {
  err.write_now(message);
  if (!hints.empty()) err.write_now(hints);
  err.write_now(usage_head);
  err.write_now(program_name);
  err.write_now(usage_tail);
}

}  // namespace idxfmt
