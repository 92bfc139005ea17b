// The run options set while the command line is scanned and read by every stage.
#pragma once

#include <string>

namespace idxfmt {

struct licr_letters;

enum class start_page_mode_t : int { number = -1, any = 0, odd = 1, even = 2 };

struct run_options {
  bool implicit_ranges = true;  // -r clears it
  bool compress_blanks = false; // -c
  bool german_sort = false;     // -g
  bool letter_order = false;    // -l
  bool read_stdin = false;      // -i
  bool start_page = false;      // -p
  start_page_mode_t start_page_mode = start_page_mode_t::number;
  std::string start_page_text;  // the -p argument; later the page found in the log
  // --licr: the letters that LaTeX's internal Russian letter forms in sort keys
  // become; none without the option.
  const licr_letters* licr = nullptr;
};

}  // namespace idxfmt
