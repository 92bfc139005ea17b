// The in-place sort: its exact comparator call sequence (counts and operand order),
// which equal element a marking comparator sees second, and staying inside the array
// under a comparator that contradicts itself.
#include "sort/sort_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace idxfmt {
namespace {

struct item {
  int key;
  int id;  // the original position
  bool marked = false;
};

std::vector<item> items_of(const std::vector<int>& keys) {
  std::vector<item> v;
  for (int k = 0; k < static_cast<int>(keys.size()); ++k) v.push_back({keys[k], k});
  return v;
}

// Sorts by key, records the keys of each call's operands, and checks that every operand
// lies inside the array.
struct recording_sort {
  std::vector<std::pair<int, int>> calls;

  void operator()(std::vector<item>& v) {
    const item* first = v.data();
    const item* last = v.data() + v.size();
    sort_table(v.data(), v.size(), [&](const item& x, const item& y) {
      EXPECT_TRUE(&x >= first && &x < last);
      EXPECT_TRUE(&y >= first && &y < last);
      calls.emplace_back(x.key, y.key);
      return x.key - y.key;
    });
  }
};

std::vector<int> ascending(int n) {
  std::vector<int> v;
  for (int k = 0; k < n; ++k) v.push_back(k);
  return v;
}

std::vector<int> descending(int n) {
  std::vector<int> v = ascending(n);
  std::reverse(v.begin(), v.end());
  return v;
}

std::vector<int> keys_of(const std::vector<item>& v) {
  std::vector<int> k;
  for (const item& i : v) k.push_back(i.key);
  return k;
}

TEST(SortTable, ComparisonCounts) {
  struct count_case {
    std::vector<int> keys;
    std::size_t comparisons;
  };
  const count_case cases[] = {
      {{}, 0},
      {{5}, 0},
      {ascending(2), 2},
      {descending(2), 2},
      {ascending(3), 4},
      {descending(3), 4},
      {ascending(4), 9},
      {descending(4), 9},
      {ascending(6), 15},
      {descending(6), 16},
      // Forty distinct elements already in order.
      {ascending(40), 190},
  };
  for (const count_case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "keys " << ::testing::PrintToString(c.keys));
    std::vector<item> v = items_of(c.keys);
    recording_sort sort;
    sort(v);
    EXPECT_EQ(sort.calls.size(), c.comparisons);
    std::vector<int> sorted = c.keys;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(keys_of(v), sorted);
  }
}

TEST(SortTable, OperandOrderOfEveryCall) {
  // Six elements reversed: the median of three, the partition with the pivot moving
  // once, then the sentinel over the first four and one insertion step per element.
  std::vector<item> v = items_of(descending(6));
  recording_sort sort;
  sort(v);
  const std::vector<std::pair<int, int>> expected = {
      {5, 2}, {5, 0}, {2, 0},          // median: the middle element stays the pivot
      {5, 2}, {2, 0},                  // 5 and 0 exchange
      {4, 2}, {2, 1},                  // 4 and 1 exchange
      {3, 2},                          // 3 and the pivot exchange
      {0, 1}, {0, 2}, {0, 3},          // sentinel
      {0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5},  // insertion
  };
  EXPECT_EQ(sort.calls, expected);

  // Nine in order: the pivot splits four and four; the left part is partitioned first.
  std::vector<item> nine = items_of(ascending(9));
  recording_sort nine_sort;
  nine_sort(nine);
  const std::vector<std::pair<int, int>> nine_expected = {
      {0, 4}, {4, 8},                                  // median
      {0, 4}, {1, 4}, {2, 4}, {3, 4},                  // left scan
      {4, 8}, {4, 7}, {4, 6}, {4, 5},                  // right scan
      {0, 2}, {1, 2}, {2, 3},                          // [0, 4) by recursion
      {5, 7}, {6, 7}, {7, 8},                          // [5, 9) by the loop
      {0, 1}, {0, 2}, {0, 3},                          // sentinel
      {0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8},
  };
  EXPECT_EQ(nine_sort.calls, nine_expected);

  // Ten in order: five left of the pivot, four right; the smaller right part first.
  std::vector<item> ten = items_of(ascending(10));
  recording_sort ten_sort;
  ten_sort(ten);
  const std::vector<std::pair<int, int>> ten_expected = {
      {0, 5}, {5, 9},                                  // median
      {0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5},          // left scan
      {5, 9}, {5, 8}, {5, 7}, {5, 6},                  // right scan
      {6, 8}, {7, 8}, {8, 9},                          // [6, 10) by recursion
      {0, 2}, {1, 2}, {2, 4}, {2, 3},                  // [0, 5) by the loop, no median
      {0, 1}, {0, 2}, {0, 3},                          // sentinel
      {0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9},
  };
  EXPECT_EQ(ten_sort.calls, ten_expected);

  // Two equal elements: the sentinel call sees A[0] first and A[1] second.
  std::vector<item> pair = items_of({7, 7});
  recording_sort pair_sort;
  pair_sort(pair);
  EXPECT_EQ(pair_sort.calls, (std::vector<std::pair<int, int>>{{7, 7}, {7, 7}}));
  EXPECT_EQ(pair[0].id, 0);
  EXPECT_EQ(pair[1].id, 1);
}

// Marks the second operand of a call that finds two unmarked elements equal, as the
// entry comparator marks duplicates.
int marking_compare(item& x, item& y) {
  if (x.key != y.key) return x.key < y.key ? -1 : 1;
  if (!x.marked && !y.marked) y.marked = true;
  return 0;
}

TEST(SortTable, SevenEqualElementsMarkPositionsOneTwoThreeAndFive) {
  std::vector<item> v = items_of(std::vector<int>(7, 1));
  int calls = 0;
  sort_table(v.data(), v.size(), [&](item& x, item& y) {
    ++calls;
    return marking_compare(x, y);
  });
  EXPECT_EQ(calls, 17);
  std::vector<int> marked;
  for (const item& i : v) {
    if (i.marked) marked.push_back(i.id);
  }
  std::sort(marked.begin(), marked.end());
  EXPECT_EQ(marked, (std::vector<int>{1, 2, 3, 5}));
}

TEST(SortTable, EqualElementsKeepTheirPlacesInTheInsertionPass) {
  // Three elements: no partition, so equal keys keep their input order.
  std::vector<item> v = items_of({2, 1, 2});
  recording_sort sort;
  sort(v);
  EXPECT_EQ(keys_of(v), (std::vector<int>{1, 2, 2}));
  EXPECT_EQ(v[1].id, 0);
  EXPECT_EQ(v[2].id, 2);
}

// A comparator that contradicts itself must neither leave the array nor lose elements.
void expect_contained(std::size_t n, std::mt19937& rng, bool always_positive) {
  std::vector<item> v = items_of(ascending(static_cast<int>(n)));
  const item* first = v.data();
  const item* last = v.data() + v.size();
  std::uniform_int_distribution<int> sign(-1, 1);
  sort_table(v.data(), v.size(), [&](const item& x, const item& y) {
    EXPECT_TRUE(&x >= first && &x < last);
    EXPECT_TRUE(&y >= first && &y < last);
    return always_positive ? 1 : sign(rng);
  });
  std::vector<int> ids;
  for (const item& i : v) ids.push_back(i.id);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, ascending(static_cast<int>(n)));
}

TEST(SortTable, InconsistentComparatorStaysInsideTheArray) {
  std::mt19937 rng(12345);
  for (std::size_t n : {2u, 3u, 4u, 5u, 6u, 7u, 10u, 33u, 100u, 257u}) {
    SCOPED_TRACE(n);
    expect_contained(n, rng, true);
    expect_contained(n, rng, false);
  }
  // Both orders positive for two elements: the inserted one goes first.
  std::vector<item> v = items_of({1, 2});
  sort_table(v.data(), v.size(), [](const item&, const item&) { return 1; });
  EXPECT_EQ(v[0].id, 0);  // the sentinel exchanged them, the insertion put them back
  EXPECT_EQ(v[1].id, 1);
}

TEST(SortTable, RandomInputsEndSorted) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 300; ++round) {
    std::size_t n = std::uniform_int_distribution<std::size_t>(0, 200)(rng);
    int spread = std::uniform_int_distribution<int>(1, 50)(rng);  // small spreads repeat keys
    std::vector<int> keys;
    for (std::size_t k = 0; k < n; ++k) keys.push_back(std::uniform_int_distribution<int>(0, spread)(rng));
    std::vector<item> v = items_of(keys);
    recording_sort sort;
    sort(v);
    std::vector<int> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(keys_of(v), sorted);
  }
}

// Elements with a major key the sweeps may use and a minor order they may not see.
struct keyed_item {
  int major;
  int minor;
  int id;
  bool marked = false;
};

// The full comparison: major keys first, then the minor ones, which may contradict
// themselves (one fixed answer per pair of ids, not an order); equal elements mark the
// second operand unless either is marked. Every full call is logged.
struct full_compare {
  bool contradict = false;
  std::vector<std::pair<int, int>>* log = nullptr;
  int64_t count = 0;

  int operator()(keyed_item& x, keyed_item& y) {
    ++count;
    log->emplace_back(x.id, y.id);
    if (x.major != y.major) return x.major < y.major ? -1 : 1;
    if (contradict) return ((x.id * 7919 + y.id * 104729) % 3) - 1;
    if (x.minor != y.minor) return x.minor < y.minor ? -1 : 1;
    if (!x.marked && !y.marked) y.marked = true;
    return 0;
  }
};

// The same comparison offering the major key to the sweeps.
struct keyed_compare {
  full_compare full;
  const keyed_item* first = nullptr;
  const keyed_item* last = nullptr;
  int64_t skipped = 0;

  int operator()(keyed_item& x, keyed_item& y) { return full(x, y); }
  static int key(const keyed_item& x) { return x.major; }
  void skip(std::ptrdiff_t n) {
    EXPECT_GE(n, 0);
    skipped += n;
  }
  void ahead_up(const keyed_item& x) const { EXPECT_TRUE(&x >= first && &x < last); }
  void ahead_down(const keyed_item& x) const { EXPECT_TRUE(&x >= first && &x < last); }
};
static_assert(keyed_comparator<keyed_compare, keyed_item>);
static_assert(!keyed_comparator<full_compare, keyed_item>);

// Passing over the comparisons the major keys decide changes nothing else: the same
// total count, the same full calls in the same order for the rest, the same final order
// and the same marks, also under a minor order that contradicts itself.
TEST(SortTable, KeyedSweepsMakeTheSameCallsForEqualKeys) {
  std::mt19937 rng(77);
  for (int round = 0; round < 400; ++round) {
    const std::size_t n = std::uniform_int_distribution<std::size_t>(0, 300)(rng);
    const int majors = std::uniform_int_distribution<int>(1, 40)(rng);
    const int minors = std::uniform_int_distribution<int>(1, 4)(rng);
    const bool contradict = round % 5 == 4;
    std::vector<keyed_item> plain;
    for (std::size_t k = 0; k < n; ++k) {
      plain.push_back({std::uniform_int_distribution<int>(0, majors)(rng),
                       std::uniform_int_distribution<int>(0, minors)(rng), static_cast<int>(k)});
    }
    std::vector<keyed_item> keyed = plain;

    std::vector<std::pair<int, int>> plain_log;
    full_compare plain_cmp{contradict, &plain_log};
    sort_table(plain.data(), plain.size(), plain_cmp);

    std::vector<std::pair<int, int>> keyed_log;
    keyed_compare keyed_cmp{{contradict, &keyed_log}, keyed.data(), keyed.data() + keyed.size()};
    sort_table(keyed.data(), keyed.size(), keyed_cmp);

    SCOPED_TRACE(round);
    EXPECT_EQ(keyed_cmp.full.count + keyed_cmp.skipped, plain_cmp.count);
    std::vector<int> major_of(n);
    for (const keyed_item& x : plain) major_of[x.id] = x.major;
    // The calls the major keys leave open, in order (the keyed sort also makes some
    // full calls the keys decide: in the median step and the insertion pass).
    std::vector<std::pair<int, int>> undecided;
    std::vector<std::pair<int, int>> keyed_undecided;
    for (const auto& c : plain_log) {
      if (major_of[c.first] == major_of[c.second]) undecided.push_back(c);
    }
    for (const auto& c : keyed_log) {
      if (major_of[c.first] == major_of[c.second]) keyed_undecided.push_back(c);
    }
    EXPECT_EQ(keyed_undecided, undecided);
    ASSERT_EQ(keyed.size(), plain.size());
    for (std::size_t k = 0; k < n; ++k) {
      EXPECT_EQ(keyed[k].id, plain[k].id);
      EXPECT_EQ(keyed[k].marked, plain[k].marked);
    }
  }
}

}  // namespace
}  // namespace idxfmt
