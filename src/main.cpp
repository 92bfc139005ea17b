// Process entry: runs idxfmt on the process's own standard streams and environment.
#include <string>
#include <vector>

#include <unistd.h>

#include "cli/run.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  if (args.empty()) args.emplace_back("idxfmt");
  idxfmt::process_io io;
  io.std_out.attach_fd(STDOUT_FILENO, false);
  io.std_err.attach_fd(STDERR_FILENO, false);
  io.std_err.set_unbuffered(isatty(STDERR_FILENO) != 0);
  return idxfmt::run_program(io, args);
}
