// A sort of a vector on the pool: pieces sorted at once, one a thread, then merged
// pairwise. For sorts before the index order's own, whose comparisons are not counted.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "base/task_pool.h"

namespace idxfmt {

// Sorts items by less: each piece by sort_piece(first, last) (one piece without a pool
// or below min_on_pool items), then the pieces merged by less. Where less leaves items
// equivalent, their order may depend on the threads.
template <class T, class SortPiece, class Less>
void sort_in_pieces(task_pool* pool, std::vector<T>& items, std::size_t min_on_pool,
                    const SortPiece& sort_piece, const Less& less) {
  const std::size_t n = items.size();
  const std::size_t pieces =
      pool != nullptr && n >= min_on_pool ? static_cast<std::size_t>(pool->threads()) : 1;
  if (pieces <= 1) {
    sort_piece(items.data(), items.data() + n);
    return;
  }
  std::vector<std::size_t> bounds;
  for (std::size_t p = 0; p <= pieces; ++p) bounds.push_back(n * p / pieces);
  for (std::size_t p = 0; p < pieces; ++p) {
    pool->submit([&items, &bounds, &sort_piece, p] {
      sort_piece(items.data() + bounds[p], items.data() + bounds[p + 1]);
    });
  }
  pool->wait();
  for (std::size_t width = 1; width < pieces; width *= 2) {
    for (std::size_t p = 0; p + width < pieces; p += 2 * width) {
      const std::size_t last = std::min(pieces, p + 2 * width);
      pool->submit([&items, &bounds, &less, p, width, last] {
        std::inplace_merge(items.begin() + static_cast<std::ptrdiff_t>(bounds[p]),
                           items.begin() + static_cast<std::ptrdiff_t>(bounds[p + width]),
                           items.begin() + static_cast<std::ptrdiff_t>(bounds[last]), less);
      });
    }
    pool->wait();
  }
}

}  // namespace idxfmt
