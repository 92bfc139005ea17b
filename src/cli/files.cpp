// File system access for the run: tests, reads and output creation.
#include "cli/files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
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
    bytes.reserve(static_cast<std::size_t>(st.st_size) + 1);
  }
  char chunk[1 << 16];
  for (;;) {
    std::size_t room = bytes.capacity() - bytes.size();
    if (room >= sizeof chunk) {
      // Read straight into the reserved storage.
      std::size_t old = bytes.size();
      bytes.resize(bytes.capacity());
      ssize_t n = ::read(fd, bytes.data() + old, bytes.size() - old);
      if (n < 0) {
        bytes.resize(old);
        if (errno == EINTR) continue;
        return false;
      }
      bytes.resize(old + static_cast<std::size_t>(n));
      if (n == 0) return true;
      continue;
    }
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
  std::string().swap(copy_);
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
      set_mapped_input(map_, size_, format("Input index file %s was truncated while it was read.\n", path));
    } else {
      ok = read_whole_fd(fd, copy_);
    }
  } else {
    ok = read_whole_fd(fd, copy_);
  }
  ::close(fd);
  return ok;
}

std::string_view input_bytes::view() const {
  if (map_ != nullptr) return {static_cast<const char*>(map_), size_};
  return copy_;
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

// A name for a new file beside path, not taken yet: the last name behind a dot, then a
// dot and six letters or digits that differ from run to run.
std::string temporary_name(const std::string& path, unsigned attempt) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  unsigned long long mix = static_cast<unsigned long long>(now.tv_nsec) * 2654435761u ^
                           static_cast<unsigned long long>(::getpid()) << 20 ^
                           static_cast<unsigned long long>(now.tv_sec) ^ attempt * 0x9E3779B97F4A7C15ull;
  std::string name = directory_of(path) + "." + last_name_of(path) + ".";
  for (int k = 0; k < 6; ++k) {
    name.push_back(letters[mix % 36]);
    mix /= 36;
  }
  return name;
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
    for (unsigned attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      std::string name = temporary_name(path, attempt);
      stop_signals_blocked blocked;
      int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0) {
        if (errno == EEXIST) continue;
        break;  // no new file here: written in place below
      }
      fd_ = fd;
      temporary_ = name;
      set_unfinished_output(temporary_);
    }
    if (fd_ >= 0) {
      if (target && S_ISREG(st.st_mode)) {
        // The new file takes the old one's permissions, and its group and owner where
        // the system allows.
        ::fchmod(fd_, st.st_mode & 07777);
        if (::fchown(fd_, st.st_uid, st.st_gid) != 0 &&
            ::fchown(fd_, static_cast<uid_t>(-1), st.st_gid) != 0) {
          // The new file keeps this process's owner and group.
        }
      }
      return true;
    }
  }
  fd_ = create_output_file(path);
  return fd_ >= 0;
}

bool output_file::commit() {
  if (fd_ < 0) return false;
  if (temporary_.empty()) {
    bool ok = ::close(fd_) == 0;
    fd_ = -1;
    return ok;
  }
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
  if (!temporary_.empty()) {
    stop_signals_blocked blocked;
    ::unlink(temporary_.c_str());
    temporary_.clear();
    set_unfinished_output({});
  }
}

bool names_same_file(const std::string& a, const std::string& b) {
  struct stat sa;
  struct stat sb;
  const bool a_exists = ::stat(a.c_str(), &sa) == 0;
  const bool b_exists = ::stat(b.c_str(), &sb) == 0;
  if (a_exists && b_exists) {
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino && S_ISREG(sa.st_mode);
  }
  if (a_exists || b_exists) return false;
  // Neither exists yet: the same last name in the same directory.
  auto place = [](const std::string& path) {
    std::string dir = directory_of(path);
    char* real = ::realpath(dir.empty() ? "." : dir.c_str(), nullptr);
    std::string where = real != nullptr ? std::string(real) + "/" : dir;
    std::free(real);
    return where + last_name_of(path);
  };
  return place(a) == place(b);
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
