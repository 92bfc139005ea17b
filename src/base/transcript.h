// The transcript and the diagnostics every stage reports through: mirrored progress
// texts, the three message heads with their newline rule, progress dots and counters.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/format.h"
#include "base/out_stream.h"

namespace idxfmt {

// Adds one to a counter, stopping at the largest value instead of wrapping.
inline void count_up(int64_t& counter) {
  if (counter < INT64_MAX) ++counter;
}

// Counts of entries and lines in 64 bits: an input of more than 2^31 lines, or an index
// of that many lines, is counted and reported exactly.
struct run_counters {
  int64_t file_entries = 0;      // entries begun in the current input
  int64_t file_rejected = 0;     // entries of the current input rejected
  int64_t total_entries = 0;
  int64_t total_rejected = 0;
  int64_t accepted_count = 0;
  int64_t style_specifiers = 0;
  int64_t style_errors = 0;
  int64_t comparisons = 0;
  int64_t output_lines = 0;
  int64_t output_warnings = 0;
};

struct diagnostics {
  out_stream* err = nullptr;         // standard error
  out_stream* transcript = nullptr;  // the .ilg file, the -t file, or standard error
  bool verbose = true;               // -q clears it
  bool dots_pending = true;          // the transcript line may be open
  bool banner_pending = true;
  bool four_level_notice_pending = true;  // the notice is given once per run
  int32_t progress_count = 0;
  run_counters counters;

  std::string program_name = "idxfmt";
  std::string output_name;           // for warning heads
};

// Writes text to standard error when verbose, then always to the transcript.
void mirror_write(diagnostics& d, std::string_view text);

template <class... Args>
void mirror_printf(diagnostics& d, std::string_view fmt, const Args&... args) {
  mirror_write(d, format(fmt, args...));
}

// Writes to the transcript only.
void transcript_write(diagnostics& d, std::string_view text);

// The three kinds of message, each under its head in the transcript only. A head first
// ends an open progress line (dots_pending).
// A refused raw entry of the input being scanned: counted in file_rejected.
void index_error(diagnostics& d, std::string_view input_file, int64_t input_line,
                 std::string_view message);
// A problem in the style file: counted in style_errors.
void style_error(diagnostics& d, std::string_view style_file, int64_t style_line,
                 std::string_view message);
// A problem met while writing an entry, at the next output line: counted in
// output_warnings.
void output_warning(diagnostics& d, std::string_view input_file, int64_t input_line,
                    std::string_view message);

// One paced event: a dot at the 1st, (period+1)-th, ... event of the phase.
inline void progress_tick(diagnostics& d, int32_t period) {
  d.dots_pending = true;
  int32_t before = d.progress_count++;
  if (before == 0) mirror_write(d, ".");
  if (d.progress_count == period) d.progress_count = 0;
}

// count paced events at once: the same dots and the same state as count calls of
// progress_tick.
inline void progress_ticks(diagnostics& d, int32_t period, int64_t count) {
  if (count <= 0) return;
  d.dots_pending = true;
  while (count > 0) {
    if (d.progress_count == 0) mirror_write(d, ".");
    const int64_t step = std::min<int64_t>(count, period - d.progress_count);
    d.progress_count += static_cast<int32_t>(step);
    count -= step;
    if (d.progress_count == period) d.progress_count = 0;
  }
}

// The version that the banner and --version show after "This is <program>, ".
inline constexpr std::string_view program_version =
    "portable version 2.12/cyrillic-alt [19-Jul-2002]";

// The banner line "This is <program>, <version>.", through mirror_write in two pieces
// (which interleave when standard error is also the transcript).
void write_banner(diagnostics& d);

}  // namespace idxfmt
