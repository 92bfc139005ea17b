// File system access for the run: tests, reads and output creation.
#include "cli/files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace idxfmt {

bool file_readable(const std::string& path) {
  if (path.empty() || ::access(path.c_str(), R_OK) != 0) return false;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  return !S_ISDIR(st.st_mode);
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
  if (map_ != nullptr) ::munmap(map_, size_);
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

void input_bytes::release_before(std::size_t n) {
  if (map_ == nullptr) return;
  long page = ::sysconf(_SC_PAGESIZE);
  std::size_t whole = page > 0 ? n / static_cast<std::size_t>(page) * static_cast<std::size_t>(page) : 0;
  // The pages come back from the file should they be read again.
  if (whole > 0) ::madvise(map_, whole, MADV_DONTNEED);
}

int create_output_file(const std::string& path) {
  if (path.empty()) return -1;
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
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
