// The sort step: the entry table in index order, with the progress line and the
// comparison count. A plan chooses the shortcuts the sort takes (see order.h for the
// promise each of them keeps).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/options.h"
#include "base/transcript.h"
#include "charset/code_page.h"
#include "input/index_entry.h"
#include "sort/order.h"
#include "style/style_params.h"

namespace idxfmt {

class language_ranking;

// One mechanism as the plan chose it: whether the sort uses it, and why.
struct plan_choice {
  bool used = false;
  const char* reason = "";
};

// What the sort of one table does. Each shortcut has its own choice, made from its
// switch (shortcut_use) and the table; with every switch at never the sort is the
// plain comparator under the prescribed sort (on the run's threads).
struct sort_plan {
  // The sort on slots (a prefix and the entry's tagged address) over the table's
  // storage, rather than on the records' addresses alone.
  plan_choice slots;
  // The start of each main key's order in its slot (order_prefixes).
  plan_choice prefixes;
  // Entries alike in everything the order reads share a class (entry_identity.h).
  plan_choice identity_classes;
  // The ranks of the whole keys (key_ranks.h), with the first page fields below them.
  plan_choice key_ranks;
  // -l: the ranks of the main keys' walks (key_ranks.h).
  plan_choice walk_ranks;
  // --lang: the ranks of the whole keys in the language's order (language_keys.h).
  plan_choice language_ranks;
  // -utf8: the table walk inside the comparison of two keys (utf8_walk.h).
  plan_choice utf8_walk;
  // The threads of the sort, which also make the slots and rank the keys.
  int threads = 1;
  const char* threads_reason = "";
  // The most distinct keys the key ranks or walk ranks group before they give up
  // (SIZE_MAX: no limit); the sort then goes on with the prefixes.
  std::size_t ranks_distinct_max = SIZE_MAX;
  // Tests only: see sort_switches::planted_fault.
  std::size_t planted_fault = SIZE_MAX;

  // The plan in a few lines, one per mechanism: used or not, and why.
  std::string describe() const;
};

// The plan for sorting table in the order of ctx. language_ranks: under --lang, the
// ranks the run found for the table's entries as they stand (or none).
sort_plan plan_sort(const order_context& ctx, const run_options& options, const record_table& table,
                    const language_ranking* language_ranks);

// Sorts the entry table in place, with the progress line and the comparison count. The
// sort lays its own elements over the table's storage, so that a large index never
// holds the table and the sort's copy at once. language_ranks as for plan_sort.
void sort_entries(diagnostics& d, const style_params& style, const run_options& options,
                  const code_page_tables& tables, record_table& table,
                  const language_ranking* language_ranks = nullptr);

}  // namespace idxfmt
