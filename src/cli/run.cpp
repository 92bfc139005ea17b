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
#include "input/raw_scanner.h"
#include "output/index_writer.h"
#include "sort/entry_order.h"
#include "style/style_reader.h"

namespace idxfmt {

run::run() {
  diag.err = &std_err;
}

namespace {

// Opens a named output file, or stops with the given message.
std::unique_ptr<out_stream> open_output(const std::string& name, const char* failure) {
  int fd = create_output_file(name);
  if (fd < 0) fatal_stop(failure, name);
  auto stream = std::make_unique<out_stream>();
  stream->attach_fd(fd, true);
  return stream;
}

// A name that every record of one input refers to until exit.
std::string_view lasting_name(run& r, const std::string& name) {
  std::string_view kept = r.entries.texts.copy(name);
  return kept.empty() ? std::string_view("") : kept;
}

void scan_input(run& r, std::string_view name, std::string_view bytes, int& inputs_scanned,
                input_bytes* source = nullptr) {
  scan_release release;
  if (source != nullptr) {
    release.release = [](void* context, std::size_t consumed) {
      static_cast<input_bytes*>(context)->release_before(consumed);
    };
    release.context = source;
  }
  scan_index_file(r.diag, r.style, r.options, r.entries, bytes, name, release);
  ++inputs_scanned;
}

// The output and the transcript are created before the style file is read, and the
// style file was loaded when it was found: if one of them is the style file, the
// reader gets what that file holds now.
void reload_style_created_over(run& r, const std::string& created) {
  if (r.style_named && same_file(r.diag.style_path, created)) {
    if (!read_whole_file(r.diag.style_path, r.style_bytes)) r.style_bytes.clear();
  }
}

void read_style(run& r) {
  read_style_file(r.diag, r.style, r.charsets.tables(), r.style_bytes);
}

void check_german_quote(run& r, const char* message) {
  if (r.options.german_sort && r.style.quote == '"') fatal_stop(message, '"');
}

void banner(run& r) {
  write_banner(r.diag);
  r.diag.banner_pending = false;
}

// The files case: the first input, the output, the transcript and the log.
void open_run_files(run& r, input_bytes& first_bytes, std::string& first_name) {
  first_name = find_input(r, r.input_files[0], &first_bytes);
  if (!r.output_given) r.output_name = r.base_name + ".ind";
  r.output_file = open_output(r.output_name, "Can't create output index file %s.\n");
  r.output = r.output_file.get();
  if (!r.transcript_given) r.transcript_name = r.base_name + ".ilg";
  r.transcript_file = open_output(r.transcript_name, "Can't create transcript file %s.\n");
  r.diag.transcript = r.transcript_file.get();
  // The first input is read only after the two were created: if either of them is that
  // file, the input now holds what the creation left, and the bytes mapped before must
  // not be read.
  for (const std::string* created : {&r.output_name, &r.transcript_name}) {
    if (same_file(first_name, *created)) {
      if (!first_bytes.load(first_name)) first_bytes.clear();
    }
    reload_style_created_over(r, *created);
  }
  if (r.log_needed) {
    r.log_name = r.base_name + ".log";
    std::string log;
    if (!read_whole_file(r.log_name, log)) fatal_stop("Source log file %s not found.\n", r.log_name);
    std::optional<std::string> page = find_last_page(log);
    if (page) {
      r.options.start_page_text = *page;
    } else {
      transcript_write(r.diag, format("Couldn't find any page number in %s...ignored\n", r.log_name));
      r.options.start_page = false;
    }
  }
}

void read_standard_input(run& r, std::string& bytes) {
  if (r.stdin_from_memory) {
    bytes = r.stdin_bytes;
  } else if (!read_whole_fd(r.stdin_fd, bytes)) {
    bytes.clear();
  }
}

void standard_input_steps(run& r, bool files_named, int& inputs_scanned) {
  // With files named the output and the transcript are already open and stay so.
  if (r.output == nullptr) {
    if (!r.output_given) {
      r.output_name = "stdout";
      r.output = &r.std_out;
    } else {
      r.output_file = open_output(r.output_name, "Can't create output index file %s.\n");
      r.output = r.output_file.get();
      reload_style_created_over(r, r.output_name);
    }
  }
  if (r.diag.transcript == nullptr) {
    if (!r.transcript_given) {
      r.transcript_name = "stderr";
      r.diag.transcript = &r.std_err;
    } else {
      r.transcript_file = open_output(r.transcript_name, "Can't create transcript file %s.\n");
      r.diag.transcript = r.transcript_file.get();
      reload_style_created_over(r, r.transcript_name);
    }
  }
  if (!files_named && r.style_named) read_style(r);
  check_german_quote(r, "Option -g ignored, quote character must be different from '%c'.\n");
  if (r.diag.banner_pending) banner(r);
  std::string bytes;
  read_standard_input(r, bytes);
  scan_input(r, "stdin", bytes, inputs_scanned);
}

void close_outputs(run& r) {
  if (r.output_file && !r.output_file->close()) {
    fatal_stop("Can't write output index file %s.\n", r.output_name);
  }
  if (r.output == &r.std_out && !r.std_out.flush()) {
    fatal_stop("Can't write output index file %s.\n", r.output_name);
  }
  if (r.transcript_file && !r.transcript_file->close()) {
    fatal_stop("Can't write transcript file %s.\n", r.transcript_name);
  }
}

int run_sequence(run& r, const std::vector<std::string>& args) {
  if (r.use_environment) {
    const char* value = std::getenv("INDEXSTYLE");
    if (value != nullptr) r.indexstyle = value;
  }
  if (std::optional<int> status = scan_command_line(r, args)) return *status;
  // The letters come from the set in force once the whole command line is read.
  if (r.licr_requested) {
    r.licr = std::make_unique<licr_letters>(licr_letters_for(builtin_tables(r.charsets.selected)));
    r.options.licr = r.licr.get();
  }

  // A single input may bring its own style file.
  if (r.input_files.size() == 1 && !r.style_named) {
    std::string own_style = r.base_name + ".yst";
    if (file_readable(own_style)) {
      find_style_file(r, own_style);
      r.style_named = true;
    }
  }

  int inputs_scanned = 0;
  bool files_named = !r.input_files.empty();
  if (files_named) {
    input_bytes bytes;
    std::string found_name;
    open_run_files(r, bytes, found_name);
    banner(r);
    if (r.style_named) read_style(r);
    check_german_quote(r, "Option -g invalid, quote character must be different from '%c'.\n");
    scan_input(r, lasting_name(r, found_name), bytes.view(), inputs_scanned, &bytes);
    for (std::size_t k = 1; k < r.input_files.size(); ++k) {
      found_name = find_input(r, r.input_files[k], &bytes);
      scan_input(r, lasting_name(r, found_name), bytes.view(), inputs_scanned, &bytes);
    }
    bytes.clear();
    if (r.options.read_stdin) standard_input_steps(r, true, inputs_scanned);
  } else {
    // No log is named when standard input is the only input, so a page taken from
    // the log cannot be computed: no starting page is written then.
    if (r.options.start_page_mode != start_page_mode_t::number) r.options.start_page = false;
    standard_input_steps(r, false, inputs_scanned);
  }

  diagnostics& d = r.diag;
  d.output_name = r.output_name;
  d.counters.accepted_count = d.counters.total_entries - d.counters.total_rejected;
  if (inputs_scanned > 1) {
    mirror_printf(d, "Overall %d files read (%d entries accepted, %d rejected).\n", inputs_scanned,
                  d.counters.accepted_count, d.counters.total_rejected);
  }
  if (d.counters.accepted_count < 1) {
    mirror_printf(d, "Nothing written in %s.\n", r.output_name);
  } else {
    entry_list& list = r.entries.list;
    if (list.empty()) fatal_stop("No valid index entries collected.\n");
    std::vector<index_entry*> table = list.take_table();
    sort_entries(d, r.style, r.options, r.charsets.tables(), table);
    write_index(d, r.style, r.options, r.charsets.tables(), table.data(), table.size(), *r.output);
    mirror_printf(d, "Output written in %s.\n", r.output_name);
  }
  mirror_printf(d, "Transcript written in %s.\n", r.transcript_name);
  close_outputs(r);
  return 0;
}

}  // namespace

int run_program(run& r, const std::vector<std::string>& args) {
  try {
    return run_sequence(r, args);
  } catch (const std::bad_alloc&) {
    throw fatal_error("Not enough core...abort.\n");
  }
}

}  // namespace idxfmt
