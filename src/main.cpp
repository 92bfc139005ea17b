// Process entry: runs idxfmt on the process's own standard streams and environment. A
// stop from outside (SIGINT, SIGTERM, SIGHUP, SIGQUIT) removes an unfinished output
// index and writes out what standard error holds buffered.
#include <unistd.h>

#include "cli/run.h"
#include "cli/standard_descriptors.h"
#include "cli/stop_signals.h"

int main(int argc, char** argv) {
  idxfmt::open_closed_standard_descriptors();
  idxfmt::install_stop_handlers();
  idxfmt::process_io io;
  io.std_out.attach_fd(STDOUT_FILENO, false);
  io.std_err.attach_fd(STDERR_FILENO, false);
  io.std_err.set_unbuffered(isatty(STDERR_FILENO) != 0);
  io.std_err.keep_for_stop();
  return idxfmt::run_program(io, argc, argv);
}
