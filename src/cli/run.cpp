// The run sequence: command line, opening, banner, style file, every input,
// totals, sort, index, closing lines.
#include "cli/run.h"

#include <cstdlib>
#include <new>

#include "base/fatal.h"
#include "cli/command_line.h"
#include "cli/file_names.h"
#include "cli/files.h"
#include "cli/start_page.h"

namespace idxfmt {

namespace {

// Opens a named output file, or stops with the given message.
std::unique_ptr<out_stream> open_output(const std::string& name, const char* failure) {
  int fd = create_output_file(name);
  if (fd < 0) fatal_stop(failure, name);
  auto stream = std::make_unique<out_stream>();
  stream->attach_fd(fd, true);
  return stream;
}

// Scans one input file, giving its mapped bytes back as they are scanned.
void scan_file(run& r, std::string_view name, input_bytes& source) {
  scan_release release;
  release.release = [](void* context, std::size_t consumed) {
    static_cast<input_bytes*>(context)->release_before(consumed);
  };
  release.context = &source;
  r.builder.scan(source.view(), name, release);
}

// The output and the transcript are created before the style file is read, and the
// style file was loaded when it was found: if one of them is the style file, the
// reader gets what that file holds now.
void reload_style_created_over(run& r, const std::string& created) {
  if (r.cmd.style_named && same_file(r.cmd.style_path, created)) {
    if (!read_whole_file(r.cmd.style_path, r.cmd.style_bytes)) r.cmd.style_bytes.clear();
  }
}

void check_german_quote(run& r, const char* message) {
  if (r.builder.options().german_sort && r.builder.style().quote == '"') fatal_stop(message, '"');
}

void banner(run& r) {
  write_banner(r.diag);
  r.diag.banner_pending = false;
}

// The files case: the first input, the output, the transcript and the log. Returns the
// name the first input was found under.
std::string open_run_files(run& r, input_bytes& first_bytes) {
  invocation& cmd = r.cmd;
  found_input first = find_input(cmd.input_files[0], &first_bytes);
  if (!cmd.output_given) cmd.output_name = first.base_name + ".ind";
  r.output_file = open_output(cmd.output_name, "Can't create output index file %s.\n");
  r.output = r.output_file.get();
  if (!cmd.transcript_given) cmd.transcript_name = first.base_name + ".ilg";
  r.transcript_file = open_output(cmd.transcript_name, "Can't create transcript file %s.\n");
  r.diag.transcript = r.transcript_file.get();
  // The first input is read only after the two were created: if either of them is that
  // file, the input now holds what the creation left, and the bytes mapped before must
  // not be read.
  for (const std::string* created : {&cmd.output_name, &cmd.transcript_name}) {
    if (same_file(first.name, *created)) {
      if (!first_bytes.load(first.name)) first_bytes.clear();
    }
    reload_style_created_over(r, *created);
  }
  if (cmd.start_page_mode != start_page_mode_t::number) {
    std::string log_name = first.base_name + ".log";
    std::string log;
    if (!read_whole_file(log_name, log)) fatal_stop("Source log file %s not found.\n", log_name);
    std::optional<std::string> page = find_last_page(log);
    if (page) {
      cmd.start_page_text = *page;
    } else {
      transcript_write(r.diag, format("Couldn't find any page number in %s...ignored\n", log_name));
      cmd.start_page = false;
    }
  }
  return first.name;
}

void read_standard_input(run& r, std::string& bytes) {
  if (r.io.stdin_bytes) {
    bytes = *r.io.stdin_bytes;
  } else if (!read_whole_fd(r.io.stdin_fd, bytes)) {
    bytes.clear();
  }
}

void standard_input_steps(run& r, bool files_named) {
  invocation& cmd = r.cmd;
  // With files named the output and the transcript are already open and stay so.
  if (r.output == nullptr) {
    if (!cmd.output_given) {
      cmd.output_name = "stdout";
      r.output = &r.io.std_out;
    } else {
      r.output_file = open_output(cmd.output_name, "Can't create output index file %s.\n");
      r.output = r.output_file.get();
      reload_style_created_over(r, cmd.output_name);
    }
  }
  if (r.diag.transcript == nullptr) {
    if (!cmd.transcript_given) {
      cmd.transcript_name = "stderr";
      r.diag.transcript = &r.io.std_err;
    } else {
      r.transcript_file = open_output(cmd.transcript_name, "Can't create transcript file %s.\n");
      r.diag.transcript = r.transcript_file.get();
      reload_style_created_over(r, cmd.transcript_name);
    }
  }
  if (!files_named && cmd.style_named) r.builder.read_style(cmd.style_bytes, cmd.style_path);
  check_german_quote(r, "Option -g ignored, quote character must be different from '%c'.\n");
  if (r.diag.banner_pending) banner(r);
  std::string bytes;
  read_standard_input(r, bytes);
  r.builder.scan(bytes, "stdin");
}

void close_outputs(run& r) {
  if (r.output_file && !r.output_file->close()) {
    fatal_stop("Can't write output index file %s.\n", r.cmd.output_name);
  }
  if (r.output == &r.io.std_out && !r.io.std_out.flush()) {
    fatal_stop("Can't write output index file %s.\n", r.cmd.output_name);
  }
  if (r.transcript_file && !r.transcript_file->close()) {
    fatal_stop("Can't write transcript file %s.\n", r.cmd.transcript_name);
  }
}

int run_sequence(run& r, const std::vector<std::string>& args) {
  invocation& cmd = r.cmd;
  if (r.io.use_environment) {
    const char* value = std::getenv("INDEXSTYLE");
    if (value != nullptr) r.io.indexstyle = value;
    std::string shipped = shipped_styles_folder(args.empty() ? std::string() : args[0]);
    if (!shipped.empty()) r.io.shipped_styles = shipped;
  }
  if (std::optional<int> status = scan_command_line(r, args)) return *status;
  // The letters come from the set in force once the whole command line is read.
  if (cmd.licr_requested) r.builder.use_licr_letters();

  // A single input may bring its own style file.
  if (cmd.input_files.size() == 1 && !cmd.style_named) {
    std::string own_style = base_name_of(cmd.input_files[0]) + ".yst";
    if (file_readable(own_style)) use_style_file(r, find_style_file(r.io.indexstyle, r.io.shipped_styles, own_style));
  }

  bool files_named = !cmd.input_files.empty();
  if (files_named) {
    input_bytes bytes;
    std::string first_name = open_run_files(r, bytes);
    banner(r);
    if (cmd.style_named) r.builder.read_style(cmd.style_bytes, cmd.style_path);
    check_german_quote(r, "Option -g invalid, quote character must be different from '%c'.\n");
    scan_file(r, first_name, bytes);
    for (std::size_t k = 1; k < cmd.input_files.size(); ++k) {
      scan_file(r, find_input(cmd.input_files[k], &bytes).name, bytes);
    }
    bytes.clear();
    if (cmd.read_stdin) standard_input_steps(r, true);
  } else {
    // No log is named when standard input is the only input, so a page taken from
    // the log cannot be computed: no starting page is written then.
    if (cmd.start_page_mode != start_page_mode_t::number) cmd.start_page = false;
    standard_input_steps(r, false);
  }

  std::optional<std::string> start_page;
  if (cmd.start_page) start_page = start_page_value(cmd.start_page_mode, cmd.start_page_text);
  r.builder.finish(*r.output, cmd.output_name, start_page);
  mirror_printf(r.diag, "Transcript written in %s.\n", cmd.transcript_name);
  close_outputs(r);
  return 0;
}

}  // namespace

int run_program(process_io& io, const std::vector<std::string>& args) {
  // The run, with the files it opened, ends after the closing message: what a failed
  // run still had to write to them follows it.
  auto r = std::make_unique<run>(io);
  r->builder.options().tuning = io.tuning;
  try {
    try {
      int status = run_sequence(*r, args);
      bool ok = io.std_out.flush();
      io.std_err.flush();
      return ok ? status : 1;
    } catch (const std::bad_alloc&) {
      throw fatal_error("Not enough core...abort.\n");
    }
  } catch (const fatal_error& e) {
    io.std_out.flush();
    io.std_err.write(e.what());
    io.std_err.write(usage_line(r->diag.program_name));
    io.std_err.flush();
    return 1;
  }
}

}  // namespace idxfmt
