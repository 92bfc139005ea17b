// The program's own in-place sort: a quicksort that leaves ranges of fewer than four
// elements alone, then one insertion pass over the whole array behind a sentinel.
// The comparator has side effects (counts, progress, duplicate marks), so the exact
// sequence of its calls and the order of their operands are fixed here step by step.
#pragma once

#include <concepts>
#include <cstddef>
#include <utility>

namespace idxfmt {

// A comparator may also give each element a key that decides every comparison of
// elements whose keys differ: cmp(x, y) < 0 when key(x) < key(y), and > 0 when
// key(y) < key(x), with no side effect beyond being one call. The sweeps of a split
// then pass over such comparisons without a call each: skip(n) stands for n calls
// so decided, and ahead_up(x) / ahead_down(x) let the comparator look ahead of an
// element the sweep passes going up or down.
template <class Compare, class T>
concept keyed_comparator = requires(Compare& cmp, const T& x, std::ptrdiff_t n) {
  { cmp.key(x) < cmp.key(x) } -> std::convertible_to<bool>;
  cmp.skip(n);
  cmp.ahead_up(x);
  cmp.ahead_down(x);
};

namespace sort_detail {

// Advances i while a[i] is not greater than the pivot a[m] (i < m); returns where i
// stops.
template <class T, class Compare>
std::ptrdiff_t sweep_up(T* a, std::ptrdiff_t i, std::ptrdiff_t m, Compare& cmp) {
  if constexpr (keyed_comparator<Compare, T>) {
    const auto pivot = cmp.key(a[m]);
    std::ptrdiff_t from = i;
    for (;;) {
      while (i < m && cmp.key(a[i]) < pivot) {
        cmp.ahead_up(a[i]);
        ++i;
      }
      if (i == m) {
        cmp.skip(i - from);
        return i;
      }
      if (pivot < cmp.key(a[i])) {
        cmp.skip(i - from + 1);
        return i;
      }
      cmp.skip(i - from);
      if (cmp(a[i], a[m]) > 0) return i;
      from = ++i;
    }
  } else {
    while (i < m && cmp(a[i], a[m]) <= 0) ++i;
    return i;
  }
}

// Moves j down while the pivot a[m] is not greater than a[j] (j > m); returns where j
// stops: at m, or at an element that belongs before the pivot.
template <class T, class Compare>
std::ptrdiff_t sweep_down(T* a, std::ptrdiff_t j, std::ptrdiff_t m, Compare& cmp) {
  if constexpr (keyed_comparator<Compare, T>) {
    const auto pivot = cmp.key(a[m]);
    std::ptrdiff_t from = j;
    for (;;) {
      while (j > m && pivot < cmp.key(a[j])) {
        cmp.ahead_down(a[j]);
        --j;
      }
      if (j == m) {
        cmp.skip(from - j);
        return j;
      }
      if (cmp.key(a[j]) < pivot) {
        cmp.skip(from - j + 1);
        return j;
      }
      cmp.skip(from - j);
      if (cmp(a[m], a[j]) > 0) return j;
      from = --j;
    }
  } else {
    while (j > m && cmp(a[m], a[j]) <= 0) --j;
    return j;
  }
}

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
    i = sweep_up(a, i, m, cmp);
    j = sweep_down(a, j, m, cmp);
    if (j > m) {
      // a[j] belongs before the pivot.
      if (i == m) {
        std::swap(a[m], a[j]);
        m = j;
      } else {
        std::swap(a[i], a[j]);
        --j;
      }
      ++i;
      continue;
    }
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
