// Process entry: runs idxfmt and maps a fatal stop to the usage line and status 1.
#include <string>
#include <vector>

#include <unistd.h>

#include "base/fatal.h"
#include "cli/run.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  if (args.empty()) args.emplace_back("idxfmt");
  auto r = std::make_unique<idxfmt::run>();
  r->std_out.attach_fd(STDOUT_FILENO, false);
  r->std_err.attach_fd(STDERR_FILENO, false);
  r->std_err.set_unbuffered(isatty(STDERR_FILENO) != 0);
  try {
    int status = idxfmt::run_program(*r, args);
    bool ok = r->std_out.flush();
    r->std_err.flush();
    return ok ? status : 1;
  } catch (const idxfmt::fatal_error& e) {
    r->std_out.flush();
    r->std_err.write(e.what());
    r->std_err.write(idxfmt::usage_line(r->diag.program_name));
    r->std_err.flush();
    return 1;
  }
}
