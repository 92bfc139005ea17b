// The program's sort on several threads, making exactly the comparator calls of
// sort_table, with the same operands in the same order for every element, and leaving
// the same order and the same duplicate marks.
//
// Once a range is split, no later comparison touches both of its sides, so the two
// sides are sorted as separate tasks. The comparator's side effects stay exact: counts
// are summed, and a duplicate mark touches only the two compared elements, which lie on
// one side. The final insertion pass is cut into chunks at positions the partitioning
// fixed; each chunk is inserted ahead of time under the guess that the element just
// before it stays where it is, and is redone in order from the first element for which
// the guess turned out wrong.
//
// The comparator type C provides, beside a copy per task:
//   int64_t count;                                 comparisons made through this copy
//   int operator()(const T& p, const T& q);        one full call: counts, orders, marks
//   int order(const T& p, const T& q, bool& dup);  the order only; dup is set when the
//                                                  call would consider marking q
//   static bool marked(const T& x);
//   static token mark(const T& x);                 marks x, returns what to restore
//   static void unmark(const T& x, token t);
//   static bool same(const T& x, const T& y);      the same element
//   void limit(const T* first, const T* last);     the copy's calls are on elements of
//                                                  [first, last) only (it may look
//                                                  ahead, but not past them)
// A full call equals order() plus: if dup and neither p nor q is marked, mark q.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "base/task_pool.h"
#include "sort/sort_table.h"

namespace idxfmt {

// How the threaded sort cuts its work.
struct sort_cuts {
  // Ranges of at least this many elements are split as tasks of their own.
  std::ptrdiff_t task_min = 16384;
  // Insertion chunks hold at least this many elements.
  std::ptrdiff_t chunk_min = 16384;
  // Chunks begin every chunk_min elements, wherever that is, instead of just after a
  // pivot (for tests: the guesses then fail as often as they can).
  bool cut_anywhere = false;
};

namespace sort_detail {

template <class T, class C>
class threaded_sort {
 public:
  threaded_sort(T* a, std::ptrdiff_t count, const C& prototype, task_pool& pool,
                const sort_cuts& cuts)
      : a_(a), count_(count), prototype_(prototype), pool_(pool), cuts_(cuts) {
    cuts_.task_min = std::max(cuts_.task_min, insertion_threshold);
    cuts_.chunk_min = std::max<std::ptrdiff_t>(cuts_.chunk_min, 1);
  }

  // Sorts the array; returns the number of comparator calls.
  int64_t run() {
    if (count_ <= 1) return 0;
    std::ptrdiff_t h = count_;
    if (count_ >= insertion_threshold) {
      pool_.submit([this] { partition_task(0, count_); });
      pool_.wait();
      h = insertion_threshold;
    }
    C cmp = fresh();
    place_sentinel(a_, h, cmp);
    comparisons_ += cmp.count;
    insertion();
    return comparisons_.load();
  }

 private:
  struct chunk {
    std::ptrdiff_t s = 0;  // elements s..t-1 are inserted
    std::ptrdiff_t t = 0;
    // The element before the chunk when the pass begins, and whether it was marked;
    // the chunk is inserted on the guess that both still hold when its turn comes.
    T before{};
    bool before_marked = false;
    C cmp;
    std::ptrdiff_t done = 0;  // elements s..done-1 were inserted ahead of time
    // An element whose walk went past the element before the chunk: the walk needs the
    // elements left of the chunk as the pass leaves them.
    std::ptrdiff_t crossed = -1;
    // The first element whose walk compared with the element before the chunk, and the
    // first that was found its duplicate while unmarked itself (its mark then depends
    // on the other's).
    std::ptrdiff_t touched = -1;
    std::ptrdiff_t duplicate = -1;
    // The comparison count and the mark log length when each of those three began.
    int64_t count_at[3] = {};
    std::size_t marks_at[3] = {};
    struct mark_record {
      T element;
      decltype(C::mark(std::declval<const T&>())) previous;
    };
    std::vector<mark_record> marks;
    // Where each element from `touched` on went, as its distance down: a byte each
    // (the insertion pass moves elements a few places), and the distances of 255 and
    // more, with their positions, apart.
    std::vector<uint8_t> moved;
    std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>> moved_far;

    void record_move(std::ptrdiff_t k, std::ptrdiff_t distance) {
      if (distance >= 255) moved_far.emplace_back(k, distance);
      moved.push_back(static_cast<uint8_t>(distance >= 255 ? 255 : distance));
    }
    std::ptrdiff_t distance_moved(std::ptrdiff_t k) const {
      const uint8_t d = moved[static_cast<std::size_t>(k - touched)];
      if (d < 255) return d;
      auto far = std::lower_bound(moved_far.begin(), moved_far.end(), std::make_pair(k, std::ptrdiff_t{0}));
      return far->second;
    }
  };

  // Splits the range as sort_table does; sides large enough become tasks, the rest is
  // sorted here. Every split of this size records its pivot as a place to cut the
  // insertion pass.
  C fresh() const {
    C cmp = prototype_;
    cmp.count = 0;
    return cmp;
  }

  void partition_task(std::ptrdiff_t b, std::ptrdiff_t e) {
    C cmp = fresh();
    std::vector<std::ptrdiff_t> pivots;
    for (;;) {
      cmp.limit(a_ + b, a_ + e);
      if (e - b < cuts_.task_min) {
        partition_phase(a_, b, e, cmp);
        break;
      }
      const std::ptrdiff_t m = split_range(a_, b, e, cmp);
      pivots.push_back(m);
      std::ptrdiff_t sb = b, se = m, lb = m + 1, le = e;  // smaller and larger side
      if (m - b > e - m - 1) {
        sb = m + 1;
        se = e;
        lb = b;
        le = m;
      }
      if (se - sb >= cuts_.task_min) {
        pool_.submit([this, sb, se] { partition_task(sb, se); });
      } else if (se - sb >= insertion_threshold) {
        cmp.limit(a_ + sb, a_ + se);
        partition_phase(a_, sb, se, cmp);
      }
      b = lb;
      e = le;
      if (e - b < insertion_threshold) break;
    }
    comparisons_ += cmp.count;
    if (!pivots.empty()) {
      std::lock_guard<std::mutex> lock(pivots_mutex_);
      pivots_.insert(pivots_.end(), pivots.begin(), pivots.end());
    }
  }

  void insertion() {
    // Chunk starts just after pivots, at least chunk_min apart; the first chunk begins
    // with element 1 and has no element to guess.
    std::vector<std::ptrdiff_t> places;
    if (cuts_.cut_anywhere) {
      for (std::ptrdiff_t s = 1 + cuts_.chunk_min; s < count_; s += cuts_.chunk_min) {
        places.push_back(s);
      }
    } else {
      std::sort(pivots_.begin(), pivots_.end());
      for (std::ptrdiff_t m : pivots_) places.push_back(m + 1);
    }
    std::vector<std::ptrdiff_t> starts{1};
    for (std::ptrdiff_t s : places) {
      if (s - starts.back() >= cuts_.chunk_min && s < count_) starts.push_back(s);
    }
    std::vector<std::unique_ptr<chunk>> chunks;
    for (std::size_t k = 0; k < starts.size(); ++k) {
      auto c = std::make_unique<chunk>();
      c->s = starts[k];
      c->t = k + 1 < starts.size() ? starts[k + 1] : count_;
      c->cmp = fresh();
      c->cmp.limit(a_ + (k == 0 ? 0 : c->s), a_ + c->t);
      if (k > 0) {
        c->before = a_[c->s - 1];
        c->before_marked = C::marked(c->before);
      }
      chunks.push_back(std::move(c));
    }
    // The first chunk is inserted exactly; the others ahead of time.
    chunk* first = chunks[0].get();
    pool_.submit([this, first] { insert_from_to(a_, first->s, first->t, first->cmp); });
    for (std::size_t k = 1; k < chunks.size(); ++k) {
      chunk* c = chunks[k].get();
      pool_.submit([this, c] { insert_ahead(*c); });
    }
    pool_.wait();
    comparisons_ += first->cmp.count;
    for (std::size_t k = 1; k < chunks.size(); ++k) settle(*chunks[k]);
  }

  template <class Cmp>
  static void insert_from_to(T* a, std::ptrdiff_t from, std::ptrdiff_t to, Cmp& cmp) {
    for (std::ptrdiff_t k = from; k < to; ++k) {
      std::ptrdiff_t p = k - 1;
      while (p >= 0 && cmp(a[p], a[k]) > 0) --p;
      if (p + 1 != k) move_down(a, k, p + 1);
    }
  }

  // One call inside the chunk, with its mark logged so that it can be undone.
  int logged_call(chunk& c, const T& p, const T& q) {
    bool dup = false;
    const int r = c.cmp.order(p, q, dup);
    ++c.cmp.count;
    if (dup && !C::marked(p) && !C::marked(q)) c.marks.push_back({q, C::mark(q)});
    return r;
  }

  enum { at_crossed = 0, at_touched = 1, at_duplicate = 2 };

  void insert_ahead(chunk& c) {
    T* a = a_;
    if (c.t - c.s > std::numeric_limits<uint32_t>::max()) {
      c.done = c.s;  // too long to record its moves: inserted in order when its turn comes
      c.crossed = c.s;
      return;
    }
    for (std::ptrdiff_t k = c.s; k < c.t; ++k) {
      // The walk of each element begins with it: ask for what lies ahead of it, as the
      // comparator's full calls do.
      if constexpr (requires { c.cmp.ahead_up(a[k]); }) c.cmp.ahead_up(a[k]);
      const int64_t count_k = c.cmp.count;
      const std::size_t marks_k = c.marks.size();
      std::ptrdiff_t p = k - 1;
      while (p >= c.s && logged_call(c, a[p], a[k]) > 0) --p;
      if (p < c.s) {
        // The walk reached the element before the chunk: use its guessed state.
        if (c.touched < 0) {
          c.touched = k;
          c.count_at[at_touched] = count_k;
          c.marks_at[at_touched] = marks_k;
        }
        bool dup = false;
        const int r = c.cmp.order(c.before, a[k], dup);
        ++c.cmp.count;
        if (dup && !C::marked(a[k])) {
          if (c.duplicate < 0) {
            c.duplicate = k;
            c.count_at[at_duplicate] = count_k;
            c.marks_at[at_duplicate] = marks_k;
          }
          if (!c.before_marked) c.marks.push_back({a[k], C::mark(a[k])});
        }
        if (r > 0) {
          // Its walk goes on into the elements left of the chunk.
          c.crossed = k;
          c.count_at[at_crossed] = count_k;
          c.marks_at[at_crossed] = marks_k;
          c.done = k;
          return;
        }
      }
      if (c.touched >= 0) c.record_move(k, k - (p + 1));
      if (p + 1 != k) move_down(a, k, p + 1);
    }
    c.done = c.t;
  }

  // In chunk order, once everything before the chunk is final: keeps what was inserted
  // ahead of time as far as the guess held, and inserts the rest in order.
  void settle(chunk& c) {
    std::ptrdiff_t from = c.done;
    int at = -1;
    if (c.crossed >= 0) {
      from = c.crossed;
      at = at_crossed;
    }
    if (!C::same(a_[c.s - 1], c.before)) {
      if (c.touched >= 0 && c.touched < from) {
        from = c.touched;
        at = at_touched;
      }
    } else if (C::marked(a_[c.s - 1]) != c.before_marked) {
      if (c.duplicate >= 0 && c.duplicate < from) {
        from = c.duplicate;
        at = at_duplicate;
      }
    }
    if (at < 0) {
      comparisons_ += c.cmp.count;
      return;
    }
    // Undo the moves of the elements from `from` on, last first, then their marks.
    for (std::ptrdiff_t k = c.done - 1; k >= from; --k) {
      const std::ptrdiff_t to = k - c.distance_moved(k);
      if (to == k) continue;
      T moving = std::move(a_[to]);
      for (std::ptrdiff_t q = to; q < k; ++q) a_[q] = std::move(a_[q + 1]);
      a_[k] = std::move(moving);
    }
    for (std::size_t m = c.marks.size(); m > c.marks_at[at]; --m) {
      C::unmark(c.marks[m - 1].element, c.marks[m - 1].previous);
    }
    C cmp = fresh();
    insert_from_to(a_, from, c.t, cmp);
    comparisons_ += c.count_at[at] + cmp.count;
  }

  T* a_;
  std::ptrdiff_t count_;
  const C& prototype_;
  task_pool& pool_;
  sort_cuts cuts_;
  std::atomic<int64_t> comparisons_{0};
  std::mutex pivots_mutex_;
  std::vector<std::ptrdiff_t> pivots_;
};

}  // namespace sort_detail

// Sorts as sort_table does, on the pool's threads; returns the number of comparator
// calls made (the copies of prototype count them; prototype itself is not called).
template <class T, class C>
int64_t sort_table_threaded(T* a, std::size_t count, const C& prototype, task_pool& pool,
                            const sort_cuts& cuts) {
  sort_detail::threaded_sort<T, C> sort(a, static_cast<std::ptrdiff_t>(count), prototype, pool,
                                        cuts);
  return sort.run();
}

}  // namespace idxfmt
