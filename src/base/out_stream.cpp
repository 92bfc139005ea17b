// Buffered output to a descriptor or to memory.
#include "base/out_stream.h"

#include <cerrno>
#include <unistd.h>

namespace idxfmt {

out_stream::~out_stream() {
  if (fd_ >= 0) {
    flush();
    if (own_fd_) ::close(fd_);
  }
}

void out_stream::attach_fd(int fd, bool own_fd) {
  fd_ = fd;
  own_fd_ = own_fd;
  flush();
}

bool out_stream::flush() {
  if (fd_ < 0) return !failed_;
  const char* p = buffer_.data();
  std::size_t left = buffer_.size();
  while (left > 0 && !failed_) {
    ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  buffer_.clear();
  return !failed_;
}

bool out_stream::close() {
  bool ok = flush();
  if (fd_ >= 0 && own_fd_) {
    if (::close(fd_) != 0) ok = false;
    own_fd_ = false;
  }
  fd_ = -1;
  if (!ok) failed_ = true;
  return ok;
}

}  // namespace idxfmt
