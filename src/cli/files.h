// Every access to the file system: the readable-file test, whole-file reads and the
// creation of output files. Stages take bytes, so tests can feed them directly.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace idxfmt {

// True when path names an existing regular (non-directory) file that may be read.
bool file_readable(const std::string& path);

// True when path names a regular file (through links) that may be read: not a
// directory, a device or a FIFO, which could block or never end.
bool regular_file_readable(const std::string& path);

// Reads the whole file; false when it cannot be opened or read, or is a directory.
bool read_whole_file(const std::string& path, std::string& bytes);

// Reads the whole file when it is a regular file; false otherwise. A FIFO is not even
// opened, so that a FIFO without a writer cannot hold the run.
bool read_regular_file(const std::string& path, std::string& bytes);

// Reads a descriptor to its end.
bool read_whole_fd(int fd, std::string& bytes);

// The bytes of one input: a read-only mapping of a regular file, or a copy read into
// memory for anything else (a pipe, a FIFO, a device). Scanned bytes can be given back
// early.
class input_bytes {
 public:
  input_bytes() = default;
  input_bytes(const input_bytes&) = delete;
  input_bytes& operator=(const input_bytes&) = delete;
  ~input_bytes();

  // Opens and maps (or reads) path; false when it cannot be read or is a directory.
  bool load(const std::string& path);
  // Reads an open descriptor to its end (standard input); false on a read error.
  bool read_fd(int fd);
  std::string_view view() const;
  // Gives the mapped pages of bytes [from, to) back to the system, from the page that
  // holds from to the last whole one; should they be read again, they come back from
  // the file. Safe from any thread.
  void release(std::size_t from, std::size_t to);
  void clear();

 private:
  // A copy read into storage that doubles as it fills: each byte is written once by
  // the read that brings it (a pipe of any size is read in time linear in its size).
  struct free_bytes {
    void operator()(char* p) const { std::free(p); }
  };
  std::unique_ptr<char, free_bytes> copy_;
  std::size_t copy_size_ = 0;
  std::size_t copy_room_ = 0;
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

// The output index file, written so that a failed run leaves the old one as it was.
// A regular file, a name not yet taken, or a symbolic link to either is written to a
// new file in the same directory, which commit() puts in its place (the link itself is
// replaced, never written through). The new file is readable by its owner alone while
// it is written; commit() gives it the old file's mode, owner and group (a new index:
// the mode the umask leaves) just before the rename. Anything else (a device such as
// /dev/null, a FIFO, a system name for an open stream such as /dev/stdout) is written
// directly. So is an existing, writable file in a directory that refuses new files
// (no write permission, a read-only mount): the index is then written over the old
// bytes from the start and commit() cuts the file to its length, so that a run that
// stops before it writes the index leaves the old file whole (one that stops while it
// writes leaves the new index's beginning and the rest of the old one). Any other
// failure to make the new file (no space, no inodes) fails the open and leaves the old
// file untouched.
class output_file {
 public:
  output_file() = default;
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;
  ~output_file() { discard(); }

  // Opens path for writing; false when it can be neither replaced nor written.
  bool open(const std::string& path);
  int fd() const { return fd_; }
  // The file being written instead of path, or empty when path is written directly.
  const std::string& temporary() const { return temporary_; }
  // After everything was written to fd(): makes it lasting, closes it and, when it
  // stands in for the target, puts it in the target's place. False on any failure (the
  // new file is then removed and the target left as it was).
  bool commit();
  // Closes and removes an unfinished new file; the target stays as it was.
  void discard();

 private:
  std::string path_;
  std::string temporary_;
  int fd_ = -1;
  bool in_place_ = false;  // an existing file written over, cut to length by commit()
  // What commit() gives the new file: the old one's mode (or the umask's), and its
  // owner and group when there was an old file.
  mode_t mode_ = 0;
  bool keep_owner_ = false;
  uid_t owner_ = 0;
  gid_t group_ = 0;
};

// True when both paths name one existing file (also through links).
bool same_file(const std::string& a, const std::string& b);

// True when writing one name would overwrite the file the other names: the same existing
// regular file (by device and inode, also through links), or, when neither exists yet,
// the same name in the same directory once symbolic links that lead nowhere are
// followed. A device or a FIFO is no file that writing destroys: two names for
// /dev/null do not count.
bool names_same_file(const std::string& a, const std::string& b);

// True when name names the regular file open on fd (by device and inode, also through
// links): writing name would overwrite what is read from fd.
bool names_open_file(const std::string& name, int fd);

}  // namespace idxfmt
