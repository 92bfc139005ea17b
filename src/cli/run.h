// One run of the program: every piece of process-wide state in one record, and the
// run sequence that drives the stages in order.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/options.h"
#include "base/out_stream.h"
#include "base/transcript.h"
#include "charset/code_page.h"
#include "input/index_entry.h"
#include "input/licr.h"
#include "style/style_params.h"

namespace idxfmt {

struct run {
  run_options options;
  diagnostics diag;
  charset_state charsets;
  style_params style;
  entry_store entries;

  // The three standard streams; tests may leave them in memory.
  out_stream std_out;
  out_stream std_err;
  int stdin_fd = 0;
  // The value of INDEXSTYLE; run_program takes it from the environment unless
  // use_environment is cleared.
  std::optional<std::string> indexstyle;
  bool use_environment = true;
  std::string stdin_bytes;       // for in-process runs that feed standard input
  bool stdin_from_memory = false;

  // Command-line state.
  std::vector<std::string> input_files;
  bool style_named = false;  // by -s or the default .yst rule
  std::string style_bytes;   // the style file, read when it was found
  bool output_given = false;
  bool transcript_given = false;
  bool log_needed = false;
  bool licr_requested = false;  // --licr
  std::unique_ptr<licr_letters> licr;
  std::string output_name;
  std::string transcript_name;
  std::string base_name;
  std::string log_name;

  // Files opened during the run.
  std::unique_ptr<out_stream> output_file;
  std::unique_ptr<out_stream> transcript_file;
  out_stream* output = nullptr;

  run();
};

// Runs the program on its arguments (argv[0] first). Returns the exit status for a
// completed run or an early exit (--help, --version); throws fatal_error otherwise.
int run_program(run& r, const std::vector<std::string>& args);

}  // namespace idxfmt
