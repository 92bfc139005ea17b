// Every access to the file system: the readable-file test, whole-file reads and the
// creation of output files. Stages take bytes, so tests can feed them directly.
#pragma once

#include <string>

namespace idxfmt {

// True when path names an existing regular (non-directory) file that may be read.
bool file_readable(const std::string& path);

// Reads the whole file; false when it cannot be opened or read, or is a directory.
bool read_whole_file(const std::string& path, std::string& bytes);

// Reads a descriptor to its end.
bool read_whole_fd(int fd, std::string& bytes);

// Opens path for writing, truncating it; the descriptor, or -1.
int create_output_file(const std::string& path);

}  // namespace idxfmt
