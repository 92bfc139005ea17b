// Test support: diagnostics whose standard error and transcript are kept in memory.
#pragma once

#include <string>

#include "base/out_stream.h"
#include "base/transcript.h"

namespace idxfmt::testing_support {

struct memory_diagnostics {
  out_stream err;
  out_stream transcript;
  diagnostics d;

  memory_diagnostics() {
    d.err = &err;
    d.transcript = &transcript;
  }
  memory_diagnostics(const memory_diagnostics&) = delete;
  memory_diagnostics& operator=(const memory_diagnostics&) = delete;
};

}  // namespace idxfmt::testing_support
