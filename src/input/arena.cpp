// Block allocation for the arena.
#include "input/arena.h"

#include "driver/fatal.h"

namespace idxfmt {

void arena::grow(std::size_t at_least) {
  std::size_t size = std::size_t{1} << 20;
  if (reserved_ >= (std::size_t{64} << 20)) size = std::size_t{16} << 20;
  if (size < at_least) size = at_least;
  char* block = new (std::nothrow) char[size];
  if (block == nullptr) fatal_stop("Not enough core...abort.\n");
  blocks_.emplace_back(block);
  // Keep blocks aligned for records: new[] of char is aligned for max_align_t.
  next_ = block;
  left_ = size;
  reserved_ += size;
}

}  // namespace idxfmt
