// Ranks of the entries' whole keys, found before the sort: the entries with the same key
// texts are found by hashing, and only the distinct keys are compared, so that the sort
// orders every pair of keys by two numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/task_pool.h"
#include "input/index_entry.h"
#include "sort/order.h"

namespace idxfmt {

// Whether ranks can stand for the keys of a run: the comparison of two keys must be a
// total order (each pair decided one way, equal keys interchangeable). They are not used
// with letter_order, whose main keys the walk ranks below serve, nor in an 8-bit set
// where a folded letter has two upper-case or two lower-case forms.
bool keys_rank_consistently(const order_context& ctx);

// The rank of each entry's whole key (every level's sort and print form), in table
// order: entries whose keys compare equal (order_keys) share a rank, else the one whose
// key comes first has the lower rank; ranks start at 1. Empty when the ranks could not
// be found consistent with the comparison (see keys_rank_consistently, which the caller
// checks first), or when the table holds more than distinct_max distinct keys (found
// while grouping, which then stops); the sort then compares the keys themselves. With
// prefixes, the distinct keys are sorted by the prefixes of their main keys first.
std::vector<uint32_t> rank_entry_keys(const order_context& ctx, index_entry* const* entries,
                                      std::size_t count, task_pool* pool,
                                      std::size_t distinct_max = SIZE_MAX, bool prefixes = true);

// letter_order: the rank of each entry's main sort key by everything the comparison of
// two keys reads before its tie-break (class, a number's value, the walk of weights or
// places with one blank passed before each character), in table order. Entries whose
// main keys share a rank differ there only by the tie-break (or not at all). Empty when
// the table holds more than distinct_max distinct main keys.
std::vector<uint32_t> rank_main_walks(const order_context& ctx, index_entry* const* entries,
                                      std::size_t count, task_pool* pool,
                                      std::size_t distinct_max = SIZE_MAX);

}  // namespace idxfmt
