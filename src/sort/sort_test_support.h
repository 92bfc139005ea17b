// For the sort's tests: a table sorted by sort_entries under any plan must come out as
// its copy sorted under the plain plan (every shortcut switched off, one thread): the
// same order, the same duplicate marks and the same comparison count.
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/out_stream.h"
#include "input/index_entry.h"
#include "input/key_forms.h"
#include "sort/order.h"
#include "sort/sort_entries.h"

namespace idxfmt {

// Every shortcut switched alike.
inline sort_switches every_switch(shortcut_use use) {
  return {.prefixes = use,
          .identity_classes = use,
          .key_ranks = use,
          .walk_ranks = use,
          .language_ranks = use,
          .utf8_walk = use};
}

// Every shortcut switched off.
inline sort_switches plain_switches() { return every_switch(shortcut_use::never); }

// The options of the plain plan: those of the run (code page tables aside, which the
// caller gives), with every shortcut off and the sort on one thread.
inline run_options plain_plan_options(const run_options& options) {
  run_options plain = options;
  plain.threads = 1;
  plain.tuning.sort = plain_switches();
  return plain;
}

// Sorts fast by sort_entries under options and plain (a copy of the same entries) under
// the plain plan, and gives the first difference in order, duplicate marks or count,
// or "" when there is none. language_ranks: under --lang, the ranks of the table as
// given (the same for both copies).
inline std::string sort_difference(const style_params& style, const run_options& options,
                                   const code_page_tables& tables, record_table& fast,
                                   record_table& plain,
                                   const language_ranking* language_ranks = nullptr) {
  out_stream sink;
  diagnostics d1, d2;
  d1.err = d1.transcript = d2.err = d2.transcript = &sink;
  d1.verbose = d2.verbose = false;
  sort_entries(d1, style, options, tables, fast, language_ranks);
  sort_entries(d2, style, plain_plan_options(options), tables, plain, language_ranks);
  if (d1.counters.comparisons != d2.counters.comparisons) {
    return "comparisons " + std::to_string(d1.counters.comparisons) + " against " +
           std::to_string(d2.counters.comparisons);
  }
  for (std::size_t k = 0; k < fast.size(); ++k) {
    if (fast[k]->input_line() != plain[k]->input_line() || fast[k]->page_type != plain[k]->page_type) {
      return "position " + std::to_string(k) + ": line " + std::to_string(fast[k]->input_line()) +
             " mark " + std::to_string(fast[k]->page_type) + " against line " +
             std::to_string(plain[k]->input_line()) + " mark " + std::to_string(plain[k]->page_type);
    }
  }
  return "";
}

inline void expect_sort_as_plain(const style_params& style, const run_options& options,
                                 const code_page_tables& tables, record_table& fast,
                                 record_table& plain, const std::string& what) {
  EXPECT_EQ(sort_difference(style, options, tables, fast, plain), "") << what;
}

// A table of entries and the store of their texts.
struct sort_test_table {
  entry_store store;
  record_table table;
};

// Adds entries whose main keys are picked from keys (and, picked by seed, deeper keys,
// print keys from prints or keys, encapsulators and four pages) to t; the same seed
// gives the same entries.
inline void add_entries_of_keys(sort_test_table& t, const std::vector<std::string>& keys,
                                const std::vector<std::string>& prints, bool utf8, unsigned seed,
                                int entries) {
  std::mt19937 pick(seed * 31);
  for (int k = 0; k < entries; ++k) {
    index_entry e;
    std::string_view sort[key_levels], actual[key_levels];
    sort[0] = keys[pick() % keys.size()];
    if (pick() % 3 == 0) sort[1] = keys[pick() % keys.size()];
    if (pick() % 4 == 0) {
      actual[0] = prints.empty() ? keys[pick() % keys.size()] : prints[pick() % prints.size()];
    }
    set_key_texts(t.store, e, sort, actual, pick() % 5 == 0 ? "textbf" : "");
    e.key_class = key_class(e.sort_key(0), utf8);
    page_number page;
    page.field_count = 1;
    page.fields[0] = 10000 + static_cast<int32_t>(pick() % 4);
    page.page_type = arabic;
    set_page(t.store, e, "1", page);
    t.table.push_back(&append_entry(t.store, e, 0, t.table.size() + 1));
  }
}

}  // namespace idxfmt
