// The run options that the stages read, set while the command line is scanned.
#pragma once

namespace idxfmt {

struct licr_letters;

struct run_options {
  bool implicit_ranges = true;  // -r clears it
  bool compress_blanks = false; // -c
  bool german_sort = false;     // -g
  bool letter_order = false;    // -l
  // --licr: the letters that LaTeX's internal Russian letter forms in sort keys
  // become; none without the option.
  const licr_letters* licr = nullptr;
};

}  // namespace idxfmt
