// Block allocation for the arena. After a first small block the blocks grow with the
// arena, and from a few megabytes on they are laid out in whole huge pages, so that a
// large index (hundreds of megabytes of records) costs a few hundred page faults
// instead of tens of thousands.
// The first block is small so that a run on a small input (a short raw index, or one
// of the many inputs a fuzz target runs) does not pay for a large block it never uses.
#include "input/arena.h"

#include <algorithm>
#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif


namespace idxfmt {

namespace {

constexpr std::size_t first_block = std::size_t{16} << 10;
constexpr std::size_t huge_page = std::size_t{2} << 20;
constexpr std::size_t largest_block = std::size_t{32} << 20;
// From this input size on, the arena's blocks are laid out in huge pages. Measured on
// generated indexes: huge pages cost time at 100,000 entries (3 MB) and save it at
// 1,000,000 (30 MB) and 4,000,000 (120 MB).
constexpr std::size_t huge_pages_input_min = std::size_t{16} << 20;
// What an input stores per byte of it, at most: a record of 32 bytes, the page fields
// and the texts for a line of at least 18 bytes.
constexpr std::size_t stored_per_input_byte = 2;
// A planned block is at most this large; a larger input grows the arena as usual.
constexpr std::size_t largest_plan = std::size_t{1} << 30;

// A block in small pages from this size on is opened a stretch of this size at a time
// (open_more).
constexpr std::size_t stretch = std::size_t{256} << 10;
constexpr std::size_t small_page = std::size_t{4} << 10;

// Asks the system to give the range its pages now, in one call, rather than at the first
// write to each. Only a hint: where it is not offered, the pages come as they are
// written.
void populate([[maybe_unused]] char* start, [[maybe_unused]] std::size_t size) {
#if defined(MADV_POPULATE_WRITE)
  madvise(start, size, MADV_POPULATE_WRITE);
#endif
}

// Asks the system to back the range with huge pages. Only a hint: when it is refused,
// the memory works the same, with more page faults.
void advise_huge_pages([[maybe_unused]] char* start, [[maybe_unused]] std::size_t size) {
#if defined(MADV_HUGEPAGE)
  madvise(start, size, MADV_HUGEPAGE);
#endif
}

}  // namespace

void arena::plan_for_input(std::size_t input_bytes) {
  small_input_ = input_bytes < huge_pages_input_min && reserved_ < huge_pages_input_min;
  const std::size_t need = std::min(input_bytes, largest_plan / stored_per_input_byte) * stored_per_input_byte;
  if (need > left_) planned_ = std::max(planned_, need);
}

void* arena::set_aside(std::size_t n) {
  // A block of its own, unless the current one has the room: the plan is made larger
  // than what allocate asks grow for (n and the largest padding).
  if (n + alignof(std::max_align_t) > left_) planned_ = std::max(planned_, n + alignof(std::max_align_t));
  return allocate(n);
}

bool arena::open_more(std::size_t need) {
  if (closed_ == 0 || need > left_ + closed_) return false;
  char* const opened_end = next_ + left_;
  // Whole small pages from the one where the opened bytes end, to a page boundary at
  // least a stretch on (or the block's end).
  const auto from = reinterpret_cast<std::uintptr_t>(opened_end) & ~(small_page - 1);
  const std::size_t wanted = std::max(need - left_, stretch);
  const auto to = (reinterpret_cast<std::uintptr_t>(opened_end) + wanted + small_page - 1) & ~(small_page - 1);
  const std::size_t opened = std::min(static_cast<std::size_t>(to - reinterpret_cast<std::uintptr_t>(opened_end)), closed_);
  populate(reinterpret_cast<char*>(from),
           static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(opened_end) + opened - from));
  left_ += opened;
  closed_ -= opened;
  return true;
}

void arena::grow(std::size_t at_least) {
  if (open_more(at_least)) return;
  if (shares_ != nullptr && at_least <= shares_->share()) {
    if (char* share = shares_->take()) {
      next_ = share;
      left_ = shares_->share();
      closed_ = 0;  // what was left of the block before is given up
      return;
    }
    shares_ = nullptr;  // all taken
  }
  const std::size_t planned = planned_ > 0 ? std::max(planned_, first_block) : 0;
  planned_ = 0;
  // A planned block that the system refuses gives way to the usual size.
  if (planned > at_least && add_block(planned, at_least, true)) return;
  const bool large = reserved_ > 0;
  add_block(large ? std::clamp(reserved_, huge_page, largest_block) : first_block, at_least, false);
}

bool arena::add_block(std::size_t size, std::size_t at_least, bool may_fail) {
  const bool large = size >= huge_page;
  if (size < at_least) size = at_least;
  // A large block in huge pages starts on a huge page boundary and spans whole ones;
  // the slack before the boundary is never touched, so it costs address space only.
  // The first blocks of a few megabytes stay in small pages: a short index would hold a
  // whole huge page for the few kilobytes it uses.
  std::size_t slack = 0;
  const bool aligned = large && huge_pages_ && !small_input_ && size >= 2 * huge_page;
  if (aligned) {
    size = (size + huge_page - 1) / huge_page * huge_page;
    slack = huge_page;
  }
  // Without memory this throws std::bad_alloc, which ends the run with the message for
  // exhausted memory. The block is owned before the list of blocks grows, so that a
  // failure there does not lose it.
  std::unique_ptr<char[]> owned(may_fail ? new (std::nothrow) char[size + slack]
                                         : new char[size + slack]);
  if (!owned) return false;
  char* block = owned.get();
  blocks_.push_back(std::move(owned));
  // new[] of char is aligned for max_align_t, and so is a huge page boundary.
  char* start = block;
  if (aligned) {
    auto address = reinterpret_cast<std::uintptr_t>(block);
    start = block + ((huge_page - address % huge_page) % huge_page);
    advise_huge_pages(start, size);
  }
  next_ = start;
  reserved_ += size;
  left_ = size;
  closed_ = 0;
  // A large block in small pages is opened a stretch at a time. Not in an arena of which
  // many are filled at once (no huge pages): their last stretches would be made ready
  // for nothing, many times over.
  if (!aligned && huge_pages_ && size >= 2 * stretch) {
    left_ = 0;
    closed_ = size;
    open_more(at_least);
  }
  return true;
}

}  // namespace idxfmt
