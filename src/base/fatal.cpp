// The usage line shown after every fatal message.
#include "base/fatal.h"

namespace idxfmt {

std::string usage_line(std::string_view program_name) {
  return format(
      "Usage: %s [-win|-koi|-alt] [-ilqrcgz] [-s sty] [-o ind] [-t log] [-p num] [idx0 idx1 ...]\n",
      program_name);
}

}  // namespace idxfmt
