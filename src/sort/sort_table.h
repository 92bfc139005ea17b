// The program's own in-place sort: a quicksort that leaves ranges of fewer than four
// elements alone, then one insertion pass over the whole array behind a sentinel.
// The comparator has side effects (counts, progress, duplicate marks), so the exact
// sequence of its calls and the order of their operands are fixed here step by step.
#pragma once

#include <cstddef>
#include <utility>

namespace idxfmt {

namespace sort_detail {

// Ranges of fewer elements are left to the insertion pass.
inline constexpr std::ptrdiff_t insertion_threshold = 4;
// Ranges of at least this many elements take the median of three as the pivot.
inline constexpr std::ptrdiff_t median_threshold = 6;

// One split of [b, e) (at least insertion_threshold elements) around the median of
// three: on return the pivot is at the returned position, what is not greater than it
// lies to its left and the rest to its right.
template <class T, class Compare>
std::ptrdiff_t split_range(T* a, std::ptrdiff_t b, std::ptrdiff_t e, Compare& cmp) {
  const std::ptrdiff_t n = e - b;
  std::ptrdiff_t m = b + n / 2;

  // Median of the first, middle and last element; on a tie the middle stays.
  if (n >= median_threshold) {
    std::ptrdiff_t j = cmp(a[b], a[m]) > 0 ? b : m;
    if (cmp(a[j], a[e - 1]) > 0) {
      j = (j == b) ? m : b;
      if (cmp(a[j], a[e - 1]) < 0) j = e - 1;
    }
    if (j != m) std::swap(a[m], a[j]);
  }

  // Move what is not greater than the pivot to its left and the rest to its right.
  // The pivot itself moves whenever an exchange has to pass it.
  std::ptrdiff_t i = b;
  std::ptrdiff_t j = e - 1;
  for (;;) {
    while (i < m && cmp(a[i], a[m]) <= 0) ++i;
    bool exchanged = false;
    while (j > m) {
      if (cmp(a[m], a[j]) <= 0) {
        --j;
        continue;
      }
      // a[j] belongs before the pivot.
      if (i == m) {
        std::swap(a[m], a[j]);
        m = j;
      } else {
        std::swap(a[i], a[j]);
        --j;
      }
      ++i;
      exchanged = true;
      break;
    }
    if (exchanged) continue;
    // j has reached the pivot: everything right of it is in place.
    if (i == m) return m;
    std::swap(a[i], a[m]);
    m = i;
    --j;
  }
}

// Splits [b, e) around a pivot, recursing into the smaller part and looping on the
// larger, until the part left holds fewer than insertion_threshold elements.
// Requires e - b >= insertion_threshold.
template <class T, class Compare>
void partition_phase(T* a, std::ptrdiff_t b, std::ptrdiff_t e, Compare& cmp) {
  for (;;) {
    const std::ptrdiff_t m = split_range(a, b, e, cmp);
    // The pivot is at m; the smaller side is sorted by recursion, the larger by the loop.
    const std::ptrdiff_t left = m - b;
    const std::ptrdiff_t right = e - m - 1;
    if (left <= right) {
      if (left >= insertion_threshold) partition_phase(a, b, m, cmp);
      b = m + 1;
    } else {
      if (right >= insertion_threshold) partition_phase(a, m + 1, e, cmp);
      e = m;
    }
    if (e - b < insertion_threshold) return;
  }
}

// Moves a[k] to position to (to <= k), shifting a[to..k-1] up by one.
template <class T>
void move_down(T* a, std::ptrdiff_t k, std::ptrdiff_t to) {
  T moving = std::move(a[k]);
  for (std::ptrdiff_t q = k; q > to; --q) a[q] = std::move(a[q - 1]);
  a[to] = std::move(moving);
}

// The sentinel step: the least of the first h elements goes first (among equal ones
// the earliest stays).
template <class T, class Compare>
void place_sentinel(T* a, std::ptrdiff_t h, Compare& cmp) {
  std::ptrdiff_t least = 0;
  for (std::ptrdiff_t k = 1; k < h; ++k) {
    if (cmp(a[least], a[k]) > 0) least = k;
  }
  if (least != 0) std::swap(a[0], a[least]);
}

// Inserts the elements from..count-1 in turn, each after every element before it that
// is not greater.
template <class T, class Compare>
void insert_from(T* a, std::ptrdiff_t from, std::ptrdiff_t count, Compare& cmp) {
  for (std::ptrdiff_t k = from; k < count; ++k) {
    std::ptrdiff_t p = k - 1;
    // The position test matters only for a comparator that calls two elements each
    // greater than the other; the element then goes first instead of off the array.
    while (p >= 0 && cmp(a[p], a[k]) > 0) --p;
    if (p + 1 != k) move_down(a, k, p + 1);
  }
}

// Puts the least of the first h elements first as a sentinel, then inserts every
// element after all elements before it that are not greater.
template <class T, class Compare>
void insertion_phase(T* a, std::ptrdiff_t count, std::ptrdiff_t h, Compare& cmp) {
  place_sentinel(a, h, cmp);
  insert_from(a, 1, count, cmp);
}

}  // namespace sort_detail

// Sorts count elements of a in place. cmp(x, y) returns an int whose sign alone counts:
// positive when x belongs after y. No memory is allocated.
template <class T, class Compare>
void sort_table(T* a, std::size_t count, Compare&& cmp) {
  if (count <= 1) return;
  const auto c = static_cast<std::ptrdiff_t>(count);
  std::ptrdiff_t h = c;
  if (c >= sort_detail::insertion_threshold) {
    sort_detail::partition_phase(a, 0, c, cmp);
    h = sort_detail::insertion_threshold;
  }
  sort_detail::insertion_phase(a, c, h, cmp);
}

}  // namespace idxfmt
