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

}  // namespace idxfmt::testing_support
