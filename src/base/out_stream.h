// A buffered byte sink: a file descriptor (a file or a standard stream) or memory.
// Write errors are remembered, not thrown; the run decides what a failed close means.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

namespace idxfmt {

class out_stream {
 public:
  out_stream() = default;  // an in-memory sink
  out_stream(const out_stream&) = delete;
  out_stream& operator=(const out_stream&) = delete;
  ~out_stream();

  // Directs the stream at an open descriptor; with own_fd the stream closes it.
  void attach_fd(int fd, bool own_fd);
  // Flushes after every write once attached (for standard error on a terminal).
  void set_unbuffered(bool on) { unbuffered_ = on; }
  // Asks the system to start writing what is flushed to the disk every few megabytes,
  // for a file that is made lasting when it is complete: that then waits for less.
  void set_early_write_back(bool on) { early_write_back_ = on; }

  // Keeps what is buffered where a stop's signal handler can write it out
  // (write_kept_on_stop): the buffer then never moves, and how much of it is filled is
  // published after every write. Flushes fall where they would fall otherwise. A stream
  // in memory is not kept; at most four streams are kept at once.
  void keep_for_stop();
  // Writes what every kept stream holds buffered to its descriptor. Safe in a signal
  // handler: it only loads what was published and writes.
  static void write_kept_on_stop();

  void write(std::string_view text) {
    if (kept_) {
      write_kept(text);
      return;
    }
    buffer_.append(text);
    if (fd_ >= 0 && (unbuffered_ || buffer_.size() >= flush_size)) flush();
  }
  // The same as write(text.substr(0, split)) and then write(text.substr(split)), flushes
  // included: in one piece where no flush can fall between the two.
  void write_split(std::string_view text, std::size_t split) {
    if (kept_ || (fd_ >= 0 && (unbuffered_ || buffer_.size() + split >= flush_size))) {
      write(text.substr(0, split));
      write(text.substr(split));
      return;
    }
    write(text);
  }
  void put(char c) {
    if (kept_) {
      write_kept(std::string_view(&c, 1));
      return;
    }
    buffer_.push_back(c);
    if (fd_ >= 0 && (unbuffered_ || buffer_.size() >= flush_size)) flush();
  }

  // Writes what is buffered; false once any write has failed.
  bool flush();
  // Writes what is buffered, then text, at once; on a descriptor this takes no memory
  // (for the report of a run that ran out of it).
  void write_now(std::string_view text);
  // Flushes and closes an owned descriptor; false when anything written was lost.
  bool close();

  bool is_memory() const { return fd_ < 0; }
  // True when both streams end in one file, terminal or pipe (or are one stream), so
  // that the order in which their buffers are written shows in what it receives.
  bool shares_file_with(const out_stream& other) const;
  // Everything written so far, for an in-memory sink.
  const std::string& contents() const { return buffer_; }
  bool failed() const { return failed_; }
  // The system's error number of the first failed write or close; 0 when none failed.
  int error() const { return error_; }

 private:
  static constexpr std::size_t flush_size = 1 << 16;
  void write_to_fd(std::string_view text);
  void write_kept(std::string_view text);
  void stop_keeping();
  std::string buffer_;
  int fd_ = -1;
  bool own_fd_ = false;
  bool unbuffered_ = false;
  bool failed_ = false;
  int error_ = 0;
  bool early_write_back_ = false;
  std::size_t written_ = 0;       // bytes written to the descriptor
  std::size_t written_back_ = 0;  // of those, the ones the system was asked to write back
  // What a stop's handler reads of a kept stream.
  bool kept_ = false;
  std::atomic<int> kept_fd_{-1};
  std::atomic<const char*> kept_data_{nullptr};
  std::atomic<std::size_t> kept_size_{0};
};

}  // namespace idxfmt
