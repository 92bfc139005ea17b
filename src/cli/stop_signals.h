// What the process does when it is stopped from outside or loses an input under it:
// an interrupt, a termination, a hang-up or a quit (SIGINT, SIGTERM, SIGHUP, SIGQUIT)
// removes the unfinished output index and then ends the process by that signal; an
// input file cut short while it is mapped (SIGBUS inside the mapping) removes the
// unfinished output, says which file it was, and ends the run with status 1. The file
// size limit's signal (SIGXFSZ) is ignored: the write past the limit fails, and the run
// stops as on a full disk; so is SIGPIPE, so that a write to a pipe without a reader
// fails (EPIPE) and the run stops as on a full disk too. Before the process ends by a
// stop, what the transcript and standard error hold buffered is written out (the
// streams kept for a stop). Everything the handlers use is prepared beforehand, so
// they only write, remove a file and exit.
#pragma once

#include <csignal>
#include <cstddef>
#include <string_view>

namespace idxfmt {

// Installs the handlers (once; later calls do nothing).
void install_stop_handlers();

// The unfinished output file that a stop removes; an empty path clears it.
void set_unfinished_output(std::string_view path);

// The usage line written after the message of a stop caused by an input.
void set_stop_usage_line(std::string_view usage);

// The mapped bytes of the input being read, and the message written when they are
// found cut short; a null start clears them.
void set_mapped_input(const void* start, std::size_t size, std::string_view message);

// Blocks the stop signals while alive: a stop cannot fall between creating a file
// and recording it as unfinished, or between putting it in place and forgetting it.
class stop_signals_blocked {
 public:
  stop_signals_blocked();
  ~stop_signals_blocked();
  stop_signals_blocked(const stop_signals_blocked&) = delete;
  stop_signals_blocked& operator=(const stop_signals_blocked&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace idxfmt
