// The run sequence: command line, opening, banner, style file, every input,
// totals, sort, index, closing lines.
#include "cli/run.h"

#include <cerrno>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "base/fatal.h"
#include "cli/command_line.h"
#include "cli/file_names.h"
#include "cli/files.h"
#include "cli/hints.h"
#include "cli/latex_sources.h"
#include "cli/start_page.h"
#include "cli/stop_signals.h"
#include "input/reading_hint.h"

namespace idxfmt {

namespace {

// Opens the transcript, or stops. It is written as the run goes, so that it records a
// run that fails too.
void open_transcript(run& r) {
  errno = 0;
  int fd = create_output_file(r.cmd.transcript_name);
  if (fd < 0) {
    fatal_stop_hinted(reason_hint(r.cmd.transcript_name, errno), "Can't create transcript file %s.\n",
                      printable(r.cmd.transcript_name));
  }
  r.transcript_file = std::make_unique<out_stream>();
  r.transcript_file->attach_fd(fd, true);
  r.transcript_file->keep_for_stop();
  r.diag.transcript = r.transcript_file.get();
}

// Opens the output index, or stops. It takes its place only when the run completes.
void open_output_index(run& r) {
  errno = 0;
  if (!r.output_target.open(r.cmd.output_name)) {
    fatal_stop_hinted(reason_hint(r.cmd.output_name, errno), "Can't create output index file %s.\n",
                      printable(r.cmd.output_name));
  }
  r.output_file = std::make_unique<out_stream>();
  r.output_file->attach_fd(r.output_target.fd(), false);
  // A new file is made lasting before it takes the old one's place: its writing to the
  // disk starts as it is written.
  r.output_file->set_early_write_back(!r.output_target.temporary().empty());
  r.output = r.output_file.get();
}

// A file the run reads, and what it is to the run.
struct read_file {
  const char* kind;
  std::string name;
};

// Every file the run reads: each input as it will be found, the style file, and the
// document log when one is read (named after the first input's base name).
std::vector<read_file> files_read(const run& r, const std::string& log_name) {
  std::vector<read_file> files;
  for (const std::string& name : r.cmd.input_files) {
    files.push_back({"the input file", find_input(name, nullptr).name});
  }
  if (r.cmd.style_named) files.push_back({"the style file", r.cmd.style_path});
  if (!log_name.empty()) files.push_back({"the document log", log_name});
  return files;
}

// Stops before anything is created when the output index or the transcript would
// overwrite a file that the run reads (standard input too, when it is read and is a
// file), or both would be one file: a run never destroys its own input.
void refuse_overwriting_inputs(const run& r, bool output_named, bool transcript_named,
                               const std::string& log_name, bool stdin_read) {
  const invocation& cmd = r.cmd;
  std::vector<read_file> read = files_read(r, log_name);
  const read_file written[] = {{"Output index file", output_named ? cmd.output_name : ""},
                               {"Transcript file", transcript_named ? cmd.transcript_name : ""}};
  // Bytes given in-process are read from no descriptor.
  const bool stdin_fd_read = stdin_read && !r.io.stdin_bytes;
  for (const read_file& w : written) {
    if (w.name.empty()) continue;
    for (const read_file& f : read) {
      if (names_same_file(w.name, f.name)) {
        fatal_stop("%s %s would overwrite %s %s.\n", w.kind, printable(w.name), f.kind, printable(f.name));
      }
    }
    if (stdin_fd_read && names_open_file(w.name, r.io.stdin_fd)) {
      fatal_stop("%s %s would overwrite the standard input.\n", w.kind, printable(w.name));
    }
  }
  if (output_named && transcript_named && names_same_file(cmd.output_name, cmd.transcript_name)) {
    fatal_stop("Transcript file %s would overwrite the output index file %s.\n",
               printable(cmd.transcript_name), printable(cmd.output_name));
  }
}

// Stops before anything is opened when an input named as a LaTeX source (book.tex)
// holds no index entry line: the source was named for its index, book.idx, and an
// empty index must not take the place of the one written before. A style file that
// sets its own keyword leaves every input to the scan.
void refuse_latex_sources(const run& r) {
  const invocation& cmd = r.cmd;
  if (cmd.style_named) {
    std::string settings = style_setting_bytes(cmd.style_bytes);
    for (char& c : settings) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (settings.find("keyword") != std::string::npos) return;
  }
  for (const std::string& name : cmd.input_files) {
    if (!latex_source_name(name) || find_input(name, nullptr).name != name) continue;
    std::string bytes;
    if (!read_regular_file(name, bytes) || holds_entry_line(bytes, "\\indexentry")) continue;
    const std::string base = name.substr(0, name.size() - 4);
    fatal_stop_hinted(format("Hint: run %s %s (it reads %s.idx).\n", r.diag.program_name,
                             printable(base), printable(base)),
                      "%s holds no index entries.\n", printable(name));
  }
}

// Scans one input file, giving its mapped bytes back as they are scanned.
void scan_file(run& r, std::string_view name, input_bytes& source) {
  scan_release release;
  release.release = [](void* context, std::size_t from, std::size_t to) {
    static_cast<input_bytes*>(context)->release(from, to);
  };
  release.context = &source;
  r.builder.scan(source.view(), name, release);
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
  if (!cmd.transcript_given) cmd.transcript_name = first.base_name + ".ilg";
  const bool log_needed = cmd.start_page_mode != start_page_mode_t::number;
  const std::string log_name = log_needed ? first.base_name + ".log" : std::string();
  refuse_overwriting_inputs(r, true, true, log_name, cmd.read_stdin);
  open_output_index(r);
  open_transcript(r);
  if (log_needed) {
    // Only a regular file is read: a FIFO or a device could hold the run or never end.
    std::string log;
    if (!read_regular_file(log_name, log)) {
      fatal_stop_hinted(unreadable_hint(log_name, true), "Source log file %s not found.\n", printable(log_name));
    }
    std::optional<std::string> page = find_last_page(log);
    if (page) {
      cmd.start_page_text = *page;
    } else {
      transcript_write(r.diag, format("Couldn't find any page number in %s...ignored\n", printable(log_name)));
      cmd.start_page = false;
    }
  }
  return first.name;
}

// A style file whose text is written in another code page than the run reads.
void read_run_style(run& r) {
  invocation& cmd = r.cmd;
  r.builder.read_style(cmd.style_bytes, cmd.style_path);
  read_language_keys_as_utf8(r);
  const std::string settings = style_setting_bytes(cmd.style_bytes);
  const code_page in_force = r.builder.charsets().selected;
  const reading_hints hints = find_reading_hints(settings, in_force, true);
  if (hints.text_code_page) {
    mirror_write(r.diag, style_code_page_hint(cmd.style_path, *hints.text_code_page, in_force,
                                              r.io.shipped_styles));
  }
}


void standard_input_steps(run& r, bool files_named) {
  invocation& cmd = r.cmd;
  // With files named the output and the transcript are already open and stay so.
  if (!files_named) refuse_overwriting_inputs(r, cmd.output_given, cmd.transcript_given, "", true);
  if (r.output == nullptr) {
    if (!cmd.output_given) {
      cmd.output_name = "stdout";
      r.output = &r.io.std_out;
    } else {
      open_output_index(r);
    }
  }
  if (r.diag.transcript == nullptr) {
    if (!cmd.transcript_given) {
      cmd.transcript_name = "stderr";
      r.diag.transcript = &r.io.std_err;
    } else {
      open_transcript(r);
    }
  }
  if (!files_named && cmd.style_named) read_run_style(r);
  check_german_quote(r, "Option -g ignored, quote character must be different from '%c'.\n");
  if (r.diag.banner_pending) banner(r);
  if (r.io.stdin_bytes) {
    r.builder.scan(*r.io.stdin_bytes, "stdin");
    return;
  }
  // Standard input that cannot be read counts as empty.
  input_bytes bytes;
  if (!bytes.read_fd(r.io.stdin_fd)) bytes.clear();
  r.builder.scan(bytes.view(), "stdin");
}

// Stops for an output index that could not be written or put in place after the
// transcript said where it was written: a transcript in a file of its own gets the
// message as its last line too, so that it does not end on a success the run did not
// have. err is the system's reason, for the hint after the message: on standard error,
// or with -q (which keeps it from there) in the transcript.
[[noreturn]] void output_not_written(run& r, int err) {
  const std::string message = format("Can't write output index file %s.\n", printable(r.cmd.output_name));
  const std::string hint = reason_hint(r.cmd.output_name, err);
  if (r.transcript_file && !r.transcript_file->shares_file_with(r.io.std_err)) {
    r.transcript_file->write(message);
    if (!r.diag.verbose) r.transcript_file->write(hint);
    r.transcript_file->close();
  }
  throw fatal_error(message, hint);
}

// Puts the output index in place (a write error stops the run and leaves the old index
// as it was), then closes the transcript.
void close_outputs(run& r) {
  if (r.output_file) {
    bool written = r.output_file->close();
    errno = 0;
    if (!written || !r.output_target.commit()) {
      output_not_written(r, written ? errno : r.output_file->error());
    }
  }
  if (r.output == &r.io.std_out && !r.io.std_out.flush()) {
    output_not_written(r, r.io.std_out.error());
  }
  if (r.transcript_file && !r.transcript_file->close()) {
    fatal_stop_hinted(reason_hint(r.cmd.transcript_name, r.transcript_file->error()),
                      "Can't write transcript file %s.\n", printable(r.cmd.transcript_name));
  }
}

// Style lines ignored, entries rejected or warnings raised are listed only in the
// transcript: when it is a file, the run's last lines on standard error say where to
// look (the transcript itself holds them, so it does not get the lines).
void transcript_pointer(run& r) {
  const run_counters& c = r.diag.counters;
  if (r.transcript_file && r.diag.verbose && c.style_errors > 0) {
    r.diag.err->write(format("Hint: the transcript %s says which style lines were ignored and why.\n",
                             printable(r.cmd.transcript_name)));
  }
  if (r.transcript_file && r.diag.verbose && (c.total_rejected > 0 || c.output_warnings > 0)) {
    r.diag.err->write(format("Hint: the transcript %s says which entries and why.\n", printable(r.cmd.transcript_name)));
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
  set_stop_usage_line(usage_line(r.diag.program_name));
  // The letters come from the set in force once the whole command line is read.
  if (cmd.licr_requested) r.builder.use_licr_letters();

  // A single input may bring its own style file.
  if (cmd.input_files.size() == 1 && !cmd.style_named) {
    std::string own_style = base_name_of(cmd.input_files[0]) + ".yst";
    // Only a regular file: a FIFO or a device found there is taken as no style file.
    if (regular_file_readable(own_style)) use_style_file(r, find_style_file(r.io.indexstyle, r.io.shipped_styles, own_style));
  }

  refuse_latex_sources(r);

  bool files_named = !cmd.input_files.empty();
  if (files_named) {
    input_bytes bytes;
    std::string first_name = open_run_files(r, bytes);
    banner(r);
    if (cmd.style_named) read_run_style(r);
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
  mirror_printf(r.diag, "Transcript written in %s.\n", printable(cmd.transcript_name));
  transcript_pointer(r);
  close_outputs(r);
  return 0;
}

// The program name for a report: the first word after its last directory separator
// (a view into the word, so that it takes no memory).
std::string_view report_name(std::string_view first_word) {
  std::size_t slash = first_word.find_last_of("/\\");
  return slash == std::string_view::npos ? first_word : first_word.substr(slash + 1);
}

// What was written so far goes out first, then the message and the usage line, written
// without taking memory.
void report_stop(process_io& io, std::string_view message, std::string_view program,
                 std::string_view hints = {}) {
  io.std_out.flush();
  write_stop_report(io.std_err, message, program, hints);
}

}  // namespace

int run_program(process_io& io, const std::vector<std::string>& args) {
  std::string_view program =
      report_name(args.empty() ? std::string_view("idxfmt") : std::string_view(args[0]));
  // Everything is inside the catch, the run record too. The run, with the files it
  // opened, ends after the closing message; an unfinished output index goes with it.
  std::unique_ptr<run> r;
  try {
    r = std::make_unique<run>(io);
    r->builder.options().tuning = io.tuning;
    int status = run_sequence(*r, args);
    bool ok = io.std_out.flush();
    io.std_err.flush();
    return ok ? status : 1;
  } catch (const fatal_error& e) {
    // Its hints go with the message, unless -q was given before the stop.
    report_stop(io, e.what(), program, r && r->diag.verbose ? std::string_view(e.hints) : "");
  } catch (const std::bad_alloc&) {
    report_stop(io, out_of_memory_message, program);
  } catch (const std::length_error&) {
    // A text or table larger than memory can ever hold.
    report_stop(io, out_of_memory_message, program);
  }
  return 1;
}

int run_program(process_io& io, int argc, char** argv) {
  std::string_view program = report_name(argc > 0 && argv[0] != nullptr ? std::string_view(argv[0])
                                                                         : std::string_view("idxfmt"));
  try {
    std::vector<std::string> args(argv, argv + argc);
    if (args.empty()) args.emplace_back("idxfmt");
    return run_program(io, args);
  } catch (const std::bad_alloc&) {
    report_stop(io, out_of_memory_message, program);
    return 1;
  }
}

}  // namespace idxfmt
