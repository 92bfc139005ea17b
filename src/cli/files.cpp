// File system access for the run: tests, reads and output creation.
#include "cli/files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/format.h"
#include "cli/stop_signals.h"

namespace idxfmt {

bool file_readable(const std::string& path) {
  if (path.empty() || ::access(path.c_str(), R_OK) != 0) return false;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  return !S_ISDIR(st.st_mode);
}

bool regular_file_readable(const std::string& path) {
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return ::access(path.c_str(), R_OK) == 0;
}

bool read_whole_fd(int fd, std::string& bytes) {
  bytes.clear();
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    // A regular file's size is known: its bytes are read into a stretch of that size.
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
      ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0) {
        if (errno == EINTR) continue;
        bytes.clear();
        return false;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
  }
  // What lies past a known size (a file that grew meanwhile), or the bytes of a
  // descriptor of unknown size, in pieces appended: the string grows geometrically.
  char chunk[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
}

// Opens path for reading unless it is a directory: the descriptor and its status, or -1.
static int open_readable(const std::string& path, struct stat& st) {
  if (path.empty()) return -1;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool read_regular_file(const std::string& path, std::string& bytes) {
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // Should a FIFO take the name meanwhile, the open does not wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && read_whole_fd(fd, bytes);
  ::close(fd);
  return ok;
}

bool read_whole_file(const std::string& path, std::string& bytes) {
  struct stat st;
  int fd = open_readable(path, st);
  if (fd < 0) return false;
  bool ok = read_whole_fd(fd, bytes);
  ::close(fd);
  return ok;
}

input_bytes::~input_bytes() { clear(); }

void input_bytes::clear() {
  if (map_ != nullptr) {
    set_mapped_input(nullptr, 0, {});
    ::munmap(map_, size_);
  }
  map_ = nullptr;
  size_ = 0;
  copy_.reset();
  copy_size_ = copy_room_ = 0;
}

bool input_bytes::read_fd(int fd) {
  clear();
  std::size_t room = std::size_t{1} << 16;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    // Room for the whole file and the read that finds its end.
    room = static_cast<std::size_t>(st.st_size) + 1;
  }
#if defined(F_SETPIPE_SZ)
  // A pipe that holds more lets the writer run ahead and the reads take larger pieces;
  // refused (not a pipe, or past the system's limit), it works as it is.
  if (S_ISFIFO(st.st_mode)) ::fcntl(fd, F_SETPIPE_SZ, 1 << 20);
#endif
  for (;;) {
    if (copy_size_ == copy_room_) {
      // Doubled, and not zero-filled: only what is read is ever written to it. A large
      // block grows without a copy where the system can move its pages.
      const std::size_t larger = copy_room_ == 0 ? room : copy_room_ * 2;
      void* grown = std::realloc(copy_.get(), larger);
      if (grown == nullptr) throw std::bad_alloc();
      copy_.release();
      copy_.reset(static_cast<char*>(grown));
      copy_room_ = larger;
    }
    ssize_t n = ::read(fd, copy_.get() + copy_size_, copy_room_ - copy_size_);
    if (n < 0) {
      if (errno == EINTR) continue;
      clear();
      return false;
    }
    if (n == 0) return true;
    copy_size_ += static_cast<std::size_t>(n);
  }
}

bool input_bytes::load(const std::string& path) {
  clear();
  struct stat st;
  int fd = open_readable(path, st);
  if (fd < 0) return false;
  bool ok = true;
  if (S_ISREG(st.st_mode) && st.st_size > 0) {
    void* map = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (map != MAP_FAILED) {
      map_ = map;
      size_ = static_cast<std::size_t>(st.st_size);
      ::madvise(map_, size_, MADV_SEQUENTIAL);
      // A file cut short while it is read faults on the pages past its new end; the
      // run then stops with this message instead of dying without one.
      set_mapped_input(map_, size_, format("Input index file %s was truncated while it was read.\n", printable(path)));
    } else {
      ok = read_fd(fd);
    }
  } else {
    ok = read_fd(fd);
  }
  ::close(fd);
  return ok;
}

std::string_view input_bytes::view() const {
  if (map_ != nullptr) return {static_cast<const char*>(map_), size_};
  return {copy_.get(), copy_size_};
}

void input_bytes::release(std::size_t from, std::size_t to) {
  if (map_ == nullptr || to > size_) return;
  const long page_size = ::sysconf(_SC_PAGESIZE);
  if (page_size <= 0) return;
  const auto page = static_cast<std::size_t>(page_size);
  // Whole pages from the one where from lies: a page that another reader still reads
  // only comes back from the file.
  const std::size_t first = from / page * page;
  const std::size_t last = to / page * page;
  if (first < last) ::madvise(static_cast<char*>(map_) + first, last - first, MADV_DONTNEED);
}

int create_output_file(const std::string& path) {
  if (path.empty()) return -1;
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

namespace {

// The directory part of a path ("" for a plain name) and its last name.
std::string directory_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string last_name_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A symbolic link that the system gives for an open stream (/dev/stdout, /dev/fd/1):
// it points into /proc, or lies in a directory there.
bool is_stream_link(const std::string& path) {
  char target[PATH_MAX];
  ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
  if (n > 0 && std::string_view(target, static_cast<std::size_t>(n)).substr(0, 6) == "/proc/") {
    return true;
  }
  std::string dir = directory_of(path);
  char* real = ::realpath(dir.empty() ? "." : dir.c_str(), nullptr);
  bool in_proc = real != nullptr && std::string_view(real).substr(0, 6) == "/proc/";
  std::free(real);
  return in_proc;
}

// The pattern of a new file's name beside path: the first keep bytes of the last name
// behind a dot, then a dot and the six letters that the system makes unique.
std::string temporary_pattern(const std::string& path, std::size_t keep) {
  return directory_of(path) + "." + last_name_of(path).substr(0, keep) + ".XXXXXX";
}

// How much of the last name a new file's name keeps after one that was too long: at
// most what leaves room for the nine bytes added to it in a name of NAME_MAX bytes,
// then half of that, cut where a UTF-8 character begins.
std::size_t shorter_keep(const std::string& last_name, std::size_t keep) {
  constexpr std::size_t added = 8;  // the leading dot, the dot and six letters
  std::size_t shorter = keep > NAME_MAX - added ? NAME_MAX - added : keep / 2;
  while (shorter > 0 && (static_cast<unsigned char>(last_name[shorter]) & 0xC0) == 0x80) --shorter;
  return shorter;
}

// The mode a new file gets from open(..., 0666): what the process's umask leaves.
mode_t default_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool output_file::open(const std::string& path) {
  discard();
  path_ = path;
  if (path.empty()) return false;
  struct stat link_st;
  struct stat st;
  const bool named = ::lstat(path.c_str(), &link_st) == 0;
  const bool target = ::stat(path.c_str(), &st) == 0;
  bool replace = !named;
  if (named && S_ISLNK(link_st.st_mode)) {
    replace = !is_stream_link(path) && (!target || S_ISREG(st.st_mode));
  } else if (named) {
    replace = S_ISREG(link_st.st_mode);
  }
  if (replace) {
    // A file that may not be written is refused, as a plain open would refuse it.
    if (target && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return false;
    const std::string last_name = last_name_of(path);
    std::size_t keep = last_name.size();
    int error = 0;
    while (fd_ < 0) {
      std::string name = temporary_pattern(path, keep);
      stop_signals_blocked blocked;
      // A name no file has yet, created by the system, readable by the owner alone
      // until it is complete and takes its final mode.
      int fd = ::mkostemps(name.data(), 0, O_CLOEXEC);
      if (fd < 0) {
        error = errno;
        // A name too long for the folder: the same with less of the index's name.
        if (error == ENAMETOOLONG && keep > 0) {
          keep = shorter_keep(last_name, keep);
          continue;
        }
        break;
      }
      fd_ = fd;
      temporary_ = name;
      set_unfinished_output(temporary_);
    }
    if (fd_ >= 0) {
      keep_owner_ = target && S_ISREG(st.st_mode);
      if (keep_owner_) {
        mode_ = st.st_mode & 07777;
        owner_ = st.st_uid;
        group_ = st.st_gid;
      } else {
        mode_ = default_file_mode();
      }
      return true;
    }
    // Only a folder that refuses new files altogether has an old file that may be
    // written written in place. Any other failure (no space, no inodes, ...) leaves
    // the old file untouched.
    const bool folder_refuses = error == EACCES || error == EPERM || error == EROFS;
    if (!folder_refuses || !target) return false;
    // Opened without truncation: the old bytes stay whole until the index is written
    // over them from the start, and commit() cuts the file to what was written.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    in_place_ = fd_ >= 0;
    return in_place_;
  }
  fd_ = create_output_file(path);
  return fd_ >= 0;
}

bool output_file::commit() {
  if (fd_ < 0) return false;
  if (temporary_.empty()) {
    bool ok = true;
    if (in_place_) {
      // The old index may have been longer than the new one: its tail goes.
      const off_t written = ::lseek(fd_, 0, SEEK_CUR);
      ok = written >= 0 && ::ftruncate(fd_, written) == 0 && ::fsync(fd_) == 0;
      in_place_ = false;
    }
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    return ok;
  }
  // The new file takes the old one's group and owner where the system allows, and its
  // permissions (the owner's change may clear set-id bits, so the mode comes after).
  if (keep_owner_ && ::fchown(fd_, owner_, group_) != 0 &&
      ::fchown(fd_, static_cast<uid_t>(-1), group_) != 0) {
    // The new file keeps this process's owner and group.
  }
  ::fchmod(fd_, mode_);
  bool ok = ::fsync(fd_) == 0;
  ok = ::close(fd_) == 0 && ok;
  fd_ = -1;
  if (!ok) {
    discard();
    return false;
  }
  {
    stop_signals_blocked blocked;
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
      discard();
      return false;
    }
    temporary_.clear();
    set_unfinished_output({});
  }
  // The new name itself is made lasting too.
  std::string dir = directory_of(path_);
  int dir_fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
  return true;
}

void output_file::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  in_place_ = false;
  if (!temporary_.empty()) {
    stop_signals_blocked blocked;
    ::unlink(temporary_.c_str());
    temporary_.clear();
    set_unfinished_output({});
  }
}

namespace {

// Where a name that leads to no existing file would be created: symbolic links that
// lead nowhere followed to their last target, which is then named by its directory's
// real path and its last name.
std::string creation_place(std::string path) {
  // As many links as the system follows when it opens a name.
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    char target[PATH_MAX];
    ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    if (n <= 0) break;
    std::string next(target, static_cast<std::size_t>(n));
    path = next[0] == '/' ? next : directory_of(path) + next;
  }
  std::string dir = directory_of(path);
  char* real = ::realpath(dir.empty() ? "." : dir.c_str(), nullptr);
  std::string where = real != nullptr ? std::string(real) + "/" : dir;
  std::free(real);
  return where + last_name_of(path);
}

}  // namespace

bool names_same_file(const std::string& a, const std::string& b) {
  struct stat sa;
  struct stat sb;
  const bool a_exists = ::stat(a.c_str(), &sa) == 0;
  const bool b_exists = ::stat(b.c_str(), &sb) == 0;
  if (a_exists && b_exists) {
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino && S_ISREG(sa.st_mode);
  }
  if (a_exists || b_exists) return false;
  // Neither exists yet: one place where both would be created.
  return creation_place(a) == creation_place(b);
}

bool names_open_file(const std::string& name, int fd) {
  struct stat open_st;
  struct stat named_st;
  if (name.empty() || ::fstat(fd, &open_st) != 0 || !S_ISREG(open_st.st_mode)) return false;
  if (::stat(name.c_str(), &named_st) != 0) return false;
  return open_st.st_dev == named_st.st_dev && open_st.st_ino == named_st.st_ino;
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa;
  struct stat sb;
  if (a.empty() || b.empty() || ::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) {
    return false;
  }
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string shipped_styles_folder(const std::string& argv0) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec) {
    // A name with a directory part can be resolved; a bare name was found along PATH,
    // which is not searched here.
    if (argv0.find('/') == std::string::npos) return {};
    char resolved[PATH_MAX];
    if (::realpath(argv0.c_str(), resolved) == nullptr) return {};
    program = resolved;
  }
  return (program.parent_path().parent_path() / "share" / "idxfmt" / "styles").string();
}

}  // namespace idxfmt
