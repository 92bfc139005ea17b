// The threaded sort against the one-thread sort: the same final order, the same
// duplicate marks and the same comparison count, also under comparators that contradict
// themselves and with the work cut into the smallest pieces.
#include "sort/threaded_sort.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <random>
#include <utility>
#include <string>
#include <vector>

#include "sort/sort_table.h"

namespace idxfmt {
namespace {

struct record {
  int key;
  int tie;  // decides between equal keys, by the first operand only when odd
  int id;
  bool marked = false;
};

// Orders records by key; among equal keys an odd tie value of the first operand makes
// it the greater one whatever the second is (so two such records are each greater than
// the other), otherwise the tie values decide, and equal tie values are duplicates.
struct record_comparator {
  int64_t count = 0;

  int order(record* const& p, record* const& q, bool& duplicate) const {
    if (p->key != q->key) return p->key < q->key ? -1 : 1;
    if (p->tie == q->tie) {
      duplicate = true;
      return 0;
    }
    if (p->tie % 2 != 0) return 1;
    return p->tie < q->tie ? -1 : 1;
  }
  int operator()(record* const& p, record* const& q) {
    ++count;
    bool duplicate = false;
    const int r = order(p, q, duplicate);
    if (duplicate && !p->marked && !q->marked) q->marked = true;
    return r;
  }
  static bool marked(record* const& x) { return x->marked; }
  static bool mark(record* const& x) {
    const bool previous = x->marked;
    x->marked = true;
    return previous;
  }
  static void unmark(record* const& x, bool previous) { x->marked = previous; }
  static bool same(record* const& x, record* const& y) { return x == y; }
  void limit(record* const*, record* const*) {}
};

struct outcome {
  std::vector<int> order;   // ids in sorted order
  std::vector<int> marked;  // ids of marked records
  int64_t comparisons = 0;
  bool operator==(const outcome&) const = default;
};

outcome outcome_of(const std::vector<record*>& table, int64_t comparisons) {
  outcome o;
  o.comparisons = comparisons;
  for (record* r : table) o.order.push_back(r->id);
  std::vector<bool> marks(table.size());
  for (record* r : table) marks[static_cast<std::size_t>(r->id)] = r->marked;
  for (std::size_t k = 0; k < marks.size(); ++k) {
    if (marks[k]) o.marked.push_back(static_cast<int>(k));
  }
  return o;
}

outcome sort_once(std::vector<record> records, int threads, const sort_cuts* cuts) {
  std::vector<record*> table;
  for (record& r : records) table.push_back(&r);
  record_comparator cmp;
  int64_t comparisons;
  if (cuts == nullptr) {
    sort_table(table.data(), table.size(), cmp);
    comparisons = cmp.count;
  } else {
    task_pool pool(threads);
    comparisons = sort_table_threaded(table.data(), table.size(), cmp, pool, *cuts);
  }
  return outcome_of(table, comparisons);
}

std::vector<record> random_records(std::mt19937& rng, int n, int keys, int ties) {
  std::vector<record> v;
  for (int k = 0; k < n; ++k) {
    v.push_back({static_cast<int>(rng() % static_cast<unsigned>(keys)),
                 static_cast<int>(rng() % static_cast<unsigned>(ties)), k});
  }
  return v;
}

TEST(ThreadedSort, SameOrderMarksAndCountAsOneThread) {
  struct shape {
    const char* name;
    int n, keys, ties;
    bool sorted, reversed;
  };
  const shape shapes[] = {
      {"distinct", 3000, 1 << 30, 1, false, false},
      {"few keys, contradicting ties", 3000, 7, 6, false, false},
      {"one key, many duplicates", 2000, 1, 3, false, false},
      {"all identical", 1500, 1, 1, false, false},
      {"sorted", 3000, 500, 4, true, false},
      {"reversed", 3000, 500, 4, false, true},
      {"tiny", 5, 3, 3, false, false},
      {"two", 2, 1, 2, false, false},
  };
  // The smallest pieces, pivot chunks only, chunks anywhere, and the default-sized cuts.
  const sort_cuts cut_sets[] = {{4, 1, false}, {4, 1, true}, {4, 3, true}, {64, 16, false},
                                {16384, 16384, false}};
  std::mt19937 rng(18);
  for (const shape& s : shapes) {
    for (int round = 0; round < 3; ++round) {
      std::vector<record> records = random_records(rng, s.n, s.keys, s.ties);
      if (s.sorted || s.reversed) {
        std::sort(records.begin(), records.end(), [&](const record& x, const record& y) {
          return s.reversed ? x.key > y.key : x.key < y.key;
        });
        for (int k = 0; k < s.n; ++k) records[static_cast<std::size_t>(k)].id = k;
      }
      const outcome serial = sort_once(records, 1, nullptr);
      for (const sort_cuts& cuts : cut_sets) {
        for (int threads : {1, 2, 8}) {
          const outcome threaded = sort_once(records, threads, &cuts);
          EXPECT_EQ(threaded, serial)
              << s.name << ", round " << round << ", threads " << threads << ", task_min "
              << cuts.task_min << ", chunk_min " << cuts.chunk_min << ", anywhere "
              << cuts.cut_anywhere;
        }
      }
    }
  }
}

// Chunks whose guess fails in each way: the element before the chunk moves (a
// contradicting pair at the cut), gets marked by the chunk before, or the walk runs on
// past it. Every record here has the same key, so all three happen at many cuts.
TEST(ThreadedSort, RedoneChunksMatchTheSerialPass) {
  std::mt19937 rng(1800);
  for (int round = 0; round < 20; ++round) {
    std::vector<record> records = random_records(rng, 200, 2, 4);
    const outcome serial = sort_once(records, 1, nullptr);
    for (std::ptrdiff_t chunk : {1, 2, 5}) {
      const sort_cuts cuts{4, chunk, true};
      EXPECT_EQ(sort_once(records, 4, &cuts), serial) << "round " << round << ", chunk " << chunk;
    }
  }
}

// A comparator that calls every pair equal for its first `equal_calls` calls (the
// partitioning, which then leaves the table as it was) and orders by key after that, so
// that the insertion pass moves elements hundreds of places.
struct late_order_comparator {
  std::atomic<int64_t>* calls = nullptr;
  int64_t equal_calls = 0;
  int64_t count = 0;

  int order(record* const& p, record* const& q, bool&) const {
    if (calls->fetch_add(1) < equal_calls) return 0;
    return p->key < q->key ? -1 : (p->key > q->key ? 1 : 0);
  }
  int operator()(record* const& p, record* const& q) {
    ++count;
    bool unused = false;
    return order(p, q, unused);
  }
  static bool marked(record* const&) { return false; }
  static bool mark(record* const&) { return false; }
  static void unmark(record* const&, bool) {}
  static bool same(record* const& x, record* const& y) { return x == y; }
  void limit(record* const*, record* const*) {}
};

// Chunks of the insertion pass whose elements move far (255 places and more) and whose
// guess then fails: the element before each chunk changes when the chunk before it is
// settled, so every far move is undone and the chunk inserted again in order.
TEST(ThreadedSort, FarMovesAreUndoneExactly) {
  constexpr int n = 3001;
  constexpr std::ptrdiff_t chunk = 600;
  // Each chunk (1, 601, 1201, ...) holds keys above every key before it, shuffled.
  std::mt19937 rng(255);
  std::vector<record> records;
  for (int k = 0; k < n; ++k) {
    const int block = k == 0 ? 0 : (k - 1) / static_cast<int>(chunk);
    records.push_back({block * 100000 + static_cast<int>(rng() % 90000u), 0, k});
  }
  // The partitioning's calls: everything the sort of equal records makes, less the
  // insertion pass's (3 for the sentinel, then one for each element after the first).
  std::atomic<int64_t> calls{0};
  late_order_comparator all_equal{&calls, INT64_MAX};
  std::vector<record> copy = records;
  std::vector<record*> table;
  for (record& r : copy) table.push_back(&r);
  sort_table(table.data(), table.size(), all_equal);
  const int64_t partition_calls = all_equal.count - 3 - (n - 1);

  auto sorted_ids = [&](int threads) {
    std::vector<record> mine = records;
    std::vector<record*> t;
    for (record& r : mine) t.push_back(&r);
    calls = 0;
    late_order_comparator cmp{&calls, partition_calls};
    int64_t count;
    if (threads == 1) {
      sort_table(t.data(), t.size(), cmp);
      count = cmp.count;
    } else {
      task_pool pool(threads);
      count = sort_table_threaded(t.data(), t.size(), cmp, pool, sort_cuts{4, chunk, true});
    }
    std::vector<int> ids;
    for (record* r : t) ids.push_back(r->id);
    return std::make_pair(ids, count);
  };
  const auto serial = sorted_ids(1);
  for (int threads : {2, 8}) EXPECT_EQ(sorted_ids(threads), serial) << threads << " threads";
}

}  // namespace
}  // namespace idxfmt
