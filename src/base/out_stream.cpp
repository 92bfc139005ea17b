// Buffered output to a descriptor or to memory.
#include "base/out_stream.h"

#include <fcntl.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace idxfmt {

out_stream::~out_stream() {
  if (fd_ >= 0) {
    flush();
    if (own_fd_) ::close(fd_);
  }
}

bool out_stream::shares_file_with(const out_stream& other) const {
  if (this == &other) return true;
  if (fd_ < 0 || other.fd_ < 0) return false;
  struct stat a;
  struct stat b;
  if (::fstat(fd_, &a) != 0 || ::fstat(other.fd_, &b) != 0) return true;  // in doubt
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void out_stream::attach_fd(int fd, bool own_fd) {
  fd_ = fd;
  own_fd_ = own_fd;
  flush();
}

void out_stream::write_to_fd(std::string_view text) {
  while (!text.empty() && !failed_) {
    ssize_t n = ::write(fd_, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      error_ = errno;
      break;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
    written_ += static_cast<std::size_t>(n);
  }
#if defined(SYNC_FILE_RANGE_WRITE)
  // Only a request to start; a descriptor that cannot take it is written all the same.
  constexpr std::size_t write_back_step = std::size_t{1} << 20;
  if (early_write_back_ && written_ - written_back_ >= write_back_step) {
    ::sync_file_range(fd_, static_cast<off_t>(written_back_),
                      static_cast<off_t>(written_ - written_back_), SYNC_FILE_RANGE_WRITE);
    written_back_ = written_;
  }
#endif
}

bool out_stream::flush() {
  if (fd_ < 0) return !failed_;
  write_to_fd(buffer_);
  buffer_.clear();
  return !failed_;
}

void out_stream::write_now(std::string_view text) {
  if (fd_ < 0) {
    buffer_.append(text);
    return;
  }
  flush();
  write_to_fd(text);
}

bool out_stream::close() {
  bool ok = flush();
  if (fd_ >= 0 && own_fd_) {
    if (::close(fd_) != 0) {
      if (ok) error_ = errno;
      ok = false;
    }
    own_fd_ = false;
  }
  fd_ = -1;
  if (!ok) failed_ = true;
  return ok;
}

}  // namespace idxfmt
