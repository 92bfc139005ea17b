// Storage of the entry table. On Linux the storage is an anonymous mapping that grows
// with mremap: the pages move to the larger range as they are, so growing copies
// nothing and never holds the old and the new array at once. Elsewhere, and in builds
// checked by a sanitizer (which do not follow memory that mremap moves, and would take
// a thread's later writes for a race), it is a new mapping and one copy. From the size
// of a huge page on, the mapping asks for huge pages, so that a table of millions of
// records costs a few page faults.
#include "input/record_table.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer) || \
    __has_feature(memory_sanitizer)
#define IDXFMT_SANITIZED_BUILD 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define IDXFMT_SANITIZED_BUILD 1
#endif
#if defined(MREMAP_MAYMOVE) && !defined(IDXFMT_SANITIZED_BUILD)
#define IDXFMT_GROW_BY_MREMAP 1
#endif

namespace idxfmt {

namespace {

constexpr std::size_t first_bytes = std::size_t{4} << 10;
constexpr std::size_t huge_page = std::size_t{2} << 20;

void* map_bytes(std::size_t n) {
  void* p = ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // Without memory the run ends with the message for exhausted memory.
  if (p == MAP_FAILED) throw std::bad_alloc();
  return p;
}

// Inputs below this size keep their table in small pages (see arena.cpp).
constexpr std::size_t huge_pages_input_min = std::size_t{16} << 20;
// The shortest entry line, and the bytes of a record's sort slot (twice its address).
constexpr std::size_t shortest_line = 18;
constexpr std::size_t bytes_per_record = 2 * sizeof(index_entry*);
// A table is planned for at most this many bytes; a larger one grows as usual.
constexpr std::size_t largest_plan = std::size_t{1} << 30;

// Only a hint: refused, the memory works the same with more page faults.
void advise_huge_pages([[maybe_unused]] void* p, [[maybe_unused]] std::size_t n) {
#if defined(MADV_HUGEPAGE)
  if (n >= huge_page) ::madvise(p, n, MADV_HUGEPAGE);
#endif
}

}  // namespace

void record_table::grow(std::size_t at_least) {
  std::size_t bytes = std::max(bytes_ == 0 ? first_bytes : bytes_ * 2, at_least);
  // Whole huge pages once the table is that large, whole pages before.
  const std::size_t unit = bytes >= huge_page ? huge_page : first_bytes;
  bytes = (bytes + unit - 1) / unit * unit;
  void* moved = nullptr;
  if (storage_ == nullptr) {
    moved = map_bytes(bytes);
  } else {
#if defined(IDXFMT_GROW_BY_MREMAP)
    moved = ::mremap(storage_, bytes_, bytes, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) throw std::bad_alloc();
#else
    moved = map_bytes(bytes);
    std::memcpy(moved, storage_, size_ * sizeof(index_entry*));
    ::munmap(storage_, bytes_);
#endif
  }
  if (planned_input_ == 0 || planned_input_ >= huge_pages_input_min) advise_huge_pages(moved, bytes);
  storage_ = moved;
  bytes_ = bytes;
}

void record_table::plan_for_input(std::size_t input_bytes) {
  planned_input_ += input_bytes;
  const std::size_t records = size_ + input_bytes / shortest_line + 1;
  const std::size_t want = std::min(records * bytes_per_record, largest_plan);
  if (want > bytes_) grow(want);
}

void record_table::append(index_entry* const* from, std::size_t count) {
  if (count == 0) return;
  const std::size_t need = (size_ + count) * sizeof(index_entry*);
  if (need > bytes_) grow(need);
  std::memcpy(items() + size_, from, count * sizeof(index_entry*));
  size_ += count;
}

void record_table::resize(std::size_t count) {
  const std::size_t need = count * sizeof(index_entry*);
  if (need > bytes_) grow(need);
  size_ = count;
}

void* record_table::reserve_bytes(std::size_t n) {
  if (n > bytes_) grow(n);
  return storage_;
}

void record_table::release_unused() {
  if (storage_ == nullptr) return;
  const std::size_t page = first_bytes;
  const std::size_t used = (size_ * sizeof(index_entry*) + page - 1) / page * page;
  if (used < bytes_) ::madvise(static_cast<char*>(storage_) + used, bytes_ - used, MADV_DONTNEED);
}

void record_table::release() {
  if (storage_ != nullptr) ::munmap(storage_, bytes_);
  storage_ = nullptr;
  bytes_ = size_ = 0;
}

}  // namespace idxfmt
