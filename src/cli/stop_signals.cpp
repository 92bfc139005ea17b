// Stops from outside and inputs cut short: the handlers and what they are prepared with.
#include "cli/stop_signals.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "base/out_stream.h"

namespace idxfmt {

namespace {

// Texts the handlers read. Each is a zero-terminated copy made beforehand; a handler
// only loads the pointer, so it never sees a text half replaced.
std::atomic<const char*> unfinished_output{nullptr};
std::atomic<const char*> stop_usage{nullptr};
std::atomic<const char*> mapped_message{nullptr};
std::atomic<const char*> mapped_start{nullptr};
std::atomic<std::size_t> mapped_size{0};

constexpr int outside_stops[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Replaces the text a handler may read, with the stop signals blocked meanwhile.
void replace_text(std::atomic<const char*>& slot, std::string_view text) {
  const char* copy = nullptr;
  if (!text.empty()) {
    char* made = static_cast<char*>(std::malloc(text.size() + 1));
    // Without memory the handler goes on with the old text or none: a missed removal
    // of an unfinished file at worst.
    if (made != nullptr) {
      std::memcpy(made, text.data(), text.size());
      made[text.size()] = '\0';
      copy = made;
    }
  }
  stop_signals_blocked blocked;
  const char* old = slot.exchange(copy);
  std::free(const_cast<char*>(old));
}

void write_text(const char* text) {
  if (text == nullptr) return;
  std::size_t left = std::strlen(text);
  while (left > 0) {
    ssize_t n = ::write(STDERR_FILENO, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<std::size_t>(n);
  }
}

void remove_unfinished_output() {
  const char* path = unfinished_output.load();
  if (path != nullptr) ::unlink(path);
}

void on_outside_stop(int sig) {
  remove_unfinished_output();
  // The transcript and standard error record the run up to the stop.
  out_stream::write_kept_on_stop();
  // Ends the process by the same signal, so that the caller sees why it stopped.
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void on_bus_error(int sig, siginfo_t* info, void*) {
  const char* start = mapped_start.load();
  const char* at = static_cast<const char*>(info->si_addr);
  if (start != nullptr && at >= start && at < start + mapped_size.load()) {
    remove_unfinished_output();
    out_stream::write_kept_on_stop();
    write_text(mapped_message.load());
    write_text(stop_usage.load());
    ::_exit(1);
  }
  // Not the input: the fault is handled as it would be without this handler.
  ::signal(sig, SIG_DFL);
}

}  // namespace

void install_stop_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int sig : outside_stops) {
    struct sigaction old {};
    // A stop that the caller chose to ignore (nohup, a background job) stays ignored.
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = on_outside_stop;
    sigemptyset(&action.sa_mask);
    ::sigaction(sig, &action, nullptr);
  }
  // A file that reaches the size limit fails its write (EFBIG) instead of ending the
  // process, so that the run reports the write error and removes its unfinished file.
  ::signal(SIGXFSZ, SIG_IGN);
  // So does a write to a pipe whose reader has gone (EPIPE): standard output read by
  // `head`, say, fails as a full disk does, and the run's own stop path removes the
  // unfinished index and says why. Standard error going alone costs only the messages.
  ::signal(SIGPIPE, SIG_IGN);
  struct sigaction bus {};
  bus.sa_sigaction = on_bus_error;
  bus.sa_flags = SA_SIGINFO;
  sigemptyset(&bus.sa_mask);
  ::sigaction(SIGBUS, &bus, nullptr);
}

void set_unfinished_output(std::string_view path) { replace_text(unfinished_output, path); }

void set_stop_usage_line(std::string_view usage) { replace_text(stop_usage, usage); }

void set_mapped_input(const void* start, std::size_t size, std::string_view message) {
  stop_signals_blocked blocked;
  mapped_start.store(nullptr);
  if (start == nullptr) return;
  replace_text(mapped_message, message);
  mapped_size.store(size);
  mapped_start.store(static_cast<const char*>(start));
}

stop_signals_blocked::stop_signals_blocked() {
  sigset_t stops;
  sigemptyset(&stops);
  for (int sig : outside_stops) sigaddset(&stops, sig);
  ::sigprocmask(SIG_BLOCK, &stops, &saved_);
}

stop_signals_blocked::~stop_signals_blocked() { ::sigprocmask(SIG_SETMASK, &saved_, nullptr); }

}  // namespace idxfmt
