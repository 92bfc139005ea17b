// The in-place sort: its exact comparator call sequence (counts and operand order),
// which equal element a marking comparator sees second, and staying inside the array
// under a comparator that contradicts itself.
#include "sort/sort_table.h"

#include <gtest/gtest.h>

#include <algorithm>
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

}  // namespace
}  // namespace idxfmt
