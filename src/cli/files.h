// Every access to the file system: the readable-file test, whole-file reads and the
// creation of output files. Stages take bytes, so tests can feed them directly.
#pragma once

#include <string>
#include <string_view>

namespace idxfmt {

// True when path names an existing regular (non-directory) file that may be read.
bool file_readable(const std::string& path);

// Reads the whole file; false when it cannot be opened or read, or is a directory.
bool read_whole_file(const std::string& path, std::string& bytes);

// Reads a descriptor to its end.
bool read_whole_fd(int fd, std::string& bytes);

// The bytes of one input file: a read-only mapping of a regular file, or a copy read
// into memory for anything else. Scanned bytes can be given back early.
class input_bytes {
 public:
  input_bytes() = default;
  input_bytes(const input_bytes&) = delete;
  input_bytes& operator=(const input_bytes&) = delete;
  ~input_bytes();

  // Opens and maps (or reads) path; false when it cannot be read or is a directory.
  bool load(const std::string& path);
  std::string_view view() const;
  // The first n bytes will not be read again.
  void release_before(std::size_t n);
  void clear();

 private:
  std::string copy_;
  void* map_ = nullptr;
  std::size_t size_ = 0;
};

// The folder of the styles that ship with the program: share/idxfmt/styles beside the
// folder that holds the running program (its real path, links resolved), as installed
// (PREFIX/bin/idxfmt, PREFIX/share/idxfmt/styles) and as built (build/bin/idxfmt,
// build/share/idxfmt/styles). argv0 serves where the system does not name the running
// program; empty when neither tells where it is.
std::string shipped_styles_folder(const std::string& argv0);

// Opens path for writing, truncating it; the descriptor, or -1.
int create_output_file(const std::string& path);

// True when both paths name one existing file (also through links).
bool same_file(const std::string& a, const std::string& b);

}  // namespace idxfmt
