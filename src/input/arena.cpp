// Block allocation for the arena. After a first small block the blocks grow with the
// arena, and from a few megabytes on they are laid out in whole huge pages, so that a
// large index (hundreds of megabytes of records) costs a few hundred page faults
// instead of tens of thousands.
// The first block is small so that a run on a small input (a short raw index, or one
// of the many inputs a fuzz target runs) does not pay for a large block it never uses.
#include "input/arena.h"

#include <algorithm>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif


namespace idxfmt {

namespace {

constexpr std::size_t first_block = std::size_t{16} << 10;
constexpr std::size_t huge_page = std::size_t{2} << 20;
constexpr std::size_t largest_block = std::size_t{32} << 20;

// Asks the system to back the range with huge pages. Only a hint: when it is refused,
// the memory works the same, with more page faults.
void advise_huge_pages([[maybe_unused]] char* start, [[maybe_unused]] std::size_t size) {
#if defined(MADV_HUGEPAGE)
  madvise(start, size, MADV_HUGEPAGE);
#endif
}

}  // namespace

void arena::grow(std::size_t at_least) {
  bool large = reserved_ > 0;
  std::size_t size = large ? std::clamp(reserved_, huge_page, largest_block) : first_block;
  if (size < at_least) size = at_least;
  // A large block in huge pages starts on a huge page boundary and spans whole ones;
  // the slack before the boundary is never touched, so it costs address space only.
  // The first blocks of a few megabytes stay in small pages: a short index would hold a
  // whole huge page for the few kilobytes it uses.
  std::size_t slack = 0;
  const bool aligned = large && huge_pages_ && size >= 2 * huge_page;
  if (aligned) {
    size = (size + huge_page - 1) / huge_page * huge_page;
    slack = huge_page;
  }
  // Without memory this throws std::bad_alloc, which ends the run with the message for
  // exhausted memory. The block is owned before the list of blocks grows, so that a
  // failure there does not lose it.
  std::unique_ptr<char[]> owned(new char[size + slack]);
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
  left_ = size;
  reserved_ += size;
}

}  // namespace idxfmt
