// One run of the program: the process I/O it is given, the parsed command line, the
// index builder, and the run sequence that drives them in order.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/out_stream.h"
#include "base/transcript.h"
#include "cli/files.h"
#include "cli/start_page.h"
#include "core/index_builder.h"

namespace idxfmt {

// What the process gives a run and what tests replace: the standard streams, standard
// input and the value of INDEXSTYLE.
struct process_io {
  out_stream std_out;
  out_stream std_err;
  int stdin_fd = 0;
  // Standard input's bytes, for in-process runs; stdin_fd is read without them.
  std::optional<std::string> stdin_bytes;
  // The value of INDEXSTYLE; taken from the environment unless use_environment is cleared.
  std::optional<std::string> indexstyle;
  bool use_environment = true;
  // Where the stages that run on several threads cut their work.
  thread_tuning tuning;
  // The folder of the styles that ship with the program, searched last; found from the
  // program's own place unless use_environment is cleared.
  std::optional<std::string> shipped_styles;
};

// The command line as scanned: the inputs, the files named, and the requests that the
// run sequence carries out.
struct invocation {
  std::vector<std::string> input_files;
  bool read_stdin = false;   // -i
  bool style_named = false;  // by -s or the default .yst rule
  std::string style_path;    // the style file as it was found
  std::string style_bytes;   // its bytes, read when it was found
  bool output_given = false;
  bool transcript_given = false;
  std::string output_name;
  std::string transcript_name;
  bool start_page = false;   // -p
  start_page_mode_t start_page_mode = start_page_mode_t::number;
  std::string start_page_text;  // the -p argument; later the page found in the log
  bool licr_requested = false;  // --licr
  bool code_page_named = false;  // -alt, -koi, -win or -utf8
  int letter_order_swaps = 0;    // the -z given
  std::string option_hints;      // hints about the options, for standard error
};

struct run {
  explicit run(process_io& io_in) : io(io_in) { diag.err = &io.std_err; }
  run(const run&) = delete;
  run& operator=(const run&) = delete;

  process_io& io;
  diagnostics diag;
  invocation cmd;
  index_builder builder{diag};

  // Files opened during the run. The output index is written through output_file into
  // output_target, which puts it in place when the run completes (declared first, so
  // that the stream is gone before an unfinished file is removed).
  idxfmt::output_file output_target;
  std::unique_ptr<out_stream> output_file;
  std::unique_ptr<out_stream> transcript_file;
  out_stream* output = nullptr;
};

// Runs the program on its arguments (argv[0] first) and returns its exit status. A
// fatal stop writes its message and the usage line to standard error and gives 1; so
// does exhausted memory, with its message written without taking memory.
int run_program(process_io& io, const std::vector<std::string>& args);
// The same on the process's own argument vector, taken inside the same catch.
int run_program(process_io& io, int argc, char** argv);

}  // namespace idxfmt
