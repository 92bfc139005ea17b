// Test support: a scratch directory to run in, and in-process runs of the program
// with standard streams kept in memory.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/run.h"

namespace idxfmt::testing_support {

// Makes a fresh directory, changes into it, and changes back and removes it at the end.
class scratch_dir {
 public:
  scratch_dir();
  ~scratch_dir();
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;

  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

// The whole content of a file; empty when it cannot be read.
std::string read_file(const std::string& path);

struct run_result {
  int status = 0;
  std::string out;      // standard output
  std::string err;      // standard error (the fatal message and usage line included)
};

// Runs the program in-process on the given arguments (the program name is added),
// with standard input from stdin_bytes and INDEXSTYLE as given (unset when null);
// setup, when given, may change what the process gives the run before it starts.
run_result run_in_process(const std::vector<std::string>& args, const std::string& stdin_bytes = "",
                          const char* indexstyle = nullptr,
                          const std::function<void(process_io&)>& setup = {});

// The raw index that holds the keys in the order given (key k on page k + 1) run with
// options (before the file name) and a style file whose text is style: the index written
// and the run's result.
struct keys_run {
  std::string index;
  run_result result;
};
keys_run run_keys_raw(const std::vector<std::string>& keys, const std::vector<std::string>& options,
                      const std::string& style);

// The lines of a text (without their line ends).
std::vector<std::string> split_lines(const std::string& text);

// What an index shows: its headings and its item texts (without pages), in order.
struct shown_index {
  std::vector<std::string> headings;
  std::vector<std::string> items;
  std::string err;  // standard error of the run
};

// Runs the program on one raw index holding the keys in the order given (key k on page
// k + 1), with options (before the file name) and a style file that writes headings in
// upper case, each on a line of its own behind '@', and makes '+' the quote character
// (so that -g may be given); style_extra is added to that style file.
shown_index run_keys(const std::vector<std::string>& keys, const std::vector<std::string>& options,
                     const std::string& style_extra = "");

// The words of a text separated by blanks.
std::vector<std::string> split_words(const std::string& words);

}  // namespace idxfmt::testing_support
