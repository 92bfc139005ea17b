// Buffered output to a descriptor or to memory.
#include "base/out_stream.h"

#include <fcntl.h>

#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace idxfmt {

namespace {

// The streams a stop's handler writes out; a slot is changed only with every signal
// blocked in the thread that changes it.
constexpr std::size_t kept_slots = 4;
std::atomic<out_stream*> kept_streams[kept_slots];

// Blocks every signal while alive, so that a handler never sees a kept stream between
// writing its buffer out and emptying it.
class all_signals_blocked {
 public:
  all_signals_blocked() {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &saved_);
  }
  ~all_signals_blocked() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  all_signals_blocked(const all_signals_blocked&) = delete;
  all_signals_blocked& operator=(const all_signals_blocked&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace

out_stream::~out_stream() {
  if (fd_ >= 0) {
    flush();
    stop_keeping();
    if (own_fd_) ::close(fd_);
  }
}

void out_stream::keep_for_stop() {
  if (kept_ || fd_ < 0) return;
  flush();
  // Room for a full buffer and the write that fills it, most of the time; a longer
  // write goes out at once (see write_kept).
  buffer_.reserve(2 * flush_size);
  all_signals_blocked blocked;
  for (std::atomic<out_stream*>& slot : kept_streams) {
    if (slot.load() != nullptr) continue;
    kept_fd_.store(fd_);
    kept_data_.store(buffer_.data());
    kept_size_.store(buffer_.size());
    kept_ = true;
    slot.store(this);
    return;
  }
}

void out_stream::stop_keeping() {
  if (!kept_) return;
  all_signals_blocked blocked;
  for (std::atomic<out_stream*>& slot : kept_streams) {
    if (slot.load() == this) slot.store(nullptr);
  }
  kept_fd_.store(-1);
  kept_ = false;
}

void out_stream::write_kept_on_stop() {
  for (std::atomic<out_stream*>& slot : kept_streams) {
    const out_stream* s = slot.load();
    if (s == nullptr) continue;
    const int fd = s->kept_fd_.load();
    const char* data = s->kept_data_.load();
    std::size_t left = s->kept_size_.load();
    while (fd >= 0 && left > 0) {
      ssize_t n = ::write(fd, data, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      data += n;
      left -= static_cast<std::size_t>(n);
    }
  }
}

void out_stream::write_kept(std::string_view text) {
  if (buffer_.size() + text.size() > buffer_.capacity()) {
    // The buffer would move. The flush that follows such a write would write out all
    // of it and the text: they go out now, in that order.
    flush();
    write_to_fd(text);
    return;
  }
  buffer_.append(text);
  kept_size_.store(buffer_.size());
  if (unbuffered_ || buffer_.size() >= flush_size) flush();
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
  if (kept_) {
    if (buffer_.empty()) return !failed_;
    all_signals_blocked blocked;
    write_to_fd(buffer_);
    buffer_.clear();
    kept_size_.store(0);
    return !failed_;
  }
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
  stop_keeping();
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
