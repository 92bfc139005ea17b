// The program with allocation failure injected, for tests: every operator new counts
// its call, and from the moment main begins the call chosen by the environment fails
// (IDXFMT_FAIL_ALLOCATION=N fails the N-th; with IDXFMT_FAIL_FROM=1 the N-th and every
// later one fail). With IDXFMT_COUNT_ALLOCATIONS=1 the number of allocations main made
// is written to standard error at the end, as "allocations N".
#include <cstdio>
#include <cstdlib>
#include <new>

#include <unistd.h>

#include "cli/run.h"
#include "cli/stop_signals.h"

namespace {

// Stays false until main has set up its stop handlers and io, so allocations made before
// run_program, including those during static initialisation, are neither counted nor failed.
bool armed = false;
bool fail_from = false;
// Counts only armed allocation attempts, failed ones included, and starts at 1, so the first
// allocation inside run_program is call 1.
unsigned long long calls = 0;
unsigned long long fail_at = 0;  // 0: never

bool should_fail() {
  if (!armed) return false;
  ++calls;
  // With fail_at 3 and fail_from false, calls 1 and 2 succeed, 3 fails and 4 succeeds again; with
  // fail_from true, 3 and every later call fail. With fail_at 0, calls are still counted but none
  // fail.
  return fail_at != 0 && (calls == fail_at || (fail_from && calls > fail_at));
}

void* allocate(std::size_t size, std::size_t align) {
  if (should_fail()) return nullptr;
  // malloc(0) may return null, which the callers would take for a failure, so a zero-byte request
  // asks for one byte.
  if (size == 0) size = 1;
  // The plain forms pass align 0 and land here, as do alignments malloc already meets;
  // posix_memalign leaves p null when it fails.
  if (align <= alignof(std::max_align_t)) return std::malloc(size);
  void* p = nullptr;
  return ::posix_memalign(&p, align, size) == 0 ? p : nullptr;
}

void* allocate_or_throw(std::size_t size, std::size_t align) {
  void* p = allocate(size, align);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

unsigned long long number(const char* name) {
  const char* text = std::getenv(name);
  // A missing variable and text with no leading digits both give 0, which turns the matching
  // option off.
  return text == nullptr ? 0 : std::strtoull(text, nullptr, 10);
}

}  // namespace

void* operator new(std::size_t size) { return allocate_or_throw(size, 0); }
void* operator new[](std::size_t size) { return allocate_or_throw(size, 0); }
void* operator new(std::size_t size, std::align_val_t align) {
  return allocate_or_throw(size, static_cast<std::size_t>(align));
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return allocate_or_throw(size, static_cast<std::size_t>(align));
}
// The nothrow forms report an injected failure as a null return instead of std::bad_alloc.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return allocate(size, static_cast<std::size_t>(align));
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return allocate(size, static_cast<std::size_t>(align));
}
// Every form of delete calls free, which releases memory from both malloc and posix_memalign.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

int main(int argc, char** argv) {
  fail_at = number("IDXFMT_FAIL_ALLOCATION");
  fail_from = number("IDXFMT_FAIL_FROM") != 0;
  const bool count = number("IDXFMT_COUNT_ALLOCATIONS") != 0;
  idxfmt::install_stop_handlers();
  idxfmt::process_io io;
  io.std_out.attach_fd(STDOUT_FILENO, false);
  io.std_err.attach_fd(STDERR_FILENO, false);
  armed = true;
  int status = idxfmt::run_program(io, argc, argv);
  armed = false;
  // The count is read after disarming, so it covers only the allocations made during run_program.
  if (count) std::fprintf(stderr, "allocations %llu\n", calls);
  return status;
}
