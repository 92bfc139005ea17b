// Index order of entries: the plain comparator, with every step of its decision ladder,
// and the duplicate marks.
//
// The promise every shortcut of the sort keeps. The prescribed sort (sort_table.h) makes
// one sequence of comparisons, and each of them has one answer from the plain
// comparator below (entry_order): its sign, and whether the two entries are
// duplicates. A shortcut (a slot's prefix, an identity class, a rank of the whole key,
// of the main key's walk or in the language's order, the -utf8 table walk, a sort of
// distinct keys in pieces, the threads) may decide a comparison without the plain
// comparator only where it gives that same sign and that same duplicate mark; where it
// cannot be sure it decides nothing and hands the comparison on. Since every answer is
// the same, the sort makes the same calls in the same order, so the order of the
// entries, the marks and the comparison count all follow. Ranks stand for keys only
// where the comparison of keys is a total order: with -l that holds because the case
// tie-break gives one order whichever key comes first (a blank against a letter, or a
// key's end, is decided by the bytes). sort_entries.h's plan says which shortcuts a run
// uses; the checking build (IDXFMT_CHECK_ORDER) recomputes every answer a shortcut
// gives with the plain comparator and stops at the first that differs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/options.h"
#include "base/transcript.h"
#include "charset/code_page.h"
#include "charset/collation.h"
#include "charset/language.h"
#include "input/index_entry.h"
#include "input/licr.h"
#include "sort/utf8_walk.h"
#include "style/style_params.h"

// The checking build (-DIDXFMT_CHECK_ORDER=ON) checks every answer of a shortcut.
#ifndef IDXFMT_CHECK_ORDER
#define IDXFMT_CHECK_ORDER 0
#endif

namespace idxfmt {

inline constexpr bool checking_order = IDXFMT_CHECK_ORDER != 0;

// --lang: the plain comparator collates the keys it compares; each thread needs its own
// key maker, which this hands out for as long as it lives.
class language_collators {
 public:
  explicit language_collators(const language_order& order);
  ~language_collators();
  language_collators(const language_collators&) = delete;
  language_collators& operator=(const language_collators&) = delete;
  language_order::key_maker& for_this_thread() const;

 private:
  const language_order& order_;
  uint64_t serial_;  // tells this set from every other the program makes
  mutable std::mutex mutex_;
  mutable std::vector<std::unique_ptr<language_order::key_maker>> makers_;
};

// --lang: the keys of a bucket of the alphabet without a heading of its own are grouped
// as without --lang, and the keys of each such group stand together where the first of
// them stands in the language's order. Where that is depends on the table's keys, so the
// language's ranking of the table, which finds it, tells the comparator.
class language_group_places {
 public:
  virtual ~language_group_places() = default;
  // The place of the group of a letter key text in a bucket without a heading (the
  // same for every text of the group, and different for two groups of one bucket);
  // 0 for every other text.
  virtual uint32_t group_place(std::string_view text) const = 0;
};

struct order_context {
  diagnostics& d;
  const code_page_tables& tables;
  bool german_sort;
  bool letter_order;
  char range_open;
  char range_close;
  // --licr: print keys that hold letter forms are ordered by what they decode to.
  const licr_letters* licr = nullptr;
  // --lang: keys are ordered by the language's collation of their texts.
  const language_order* language = nullptr;
  // --lang: the key makers the comparator collates with; without them it makes one for
  // each comparison.
  const language_collators* collators = nullptr;
  // --lang: where the groups of the buckets without a heading stand.
  const language_group_places* group_places = nullptr;
  // -utf8 without letter_order: the table walk that orders most keys without the
  // general walk (set by the sort where its plan uses it; see utf8_walk.h).
  const utf8_walk_table* utf8_walk = nullptr;
};

// The order of a run: its character set, options and range marks.
inline order_context make_order_context(diagnostics& d, const style_params& style,
                                        const run_options& options,
                                        const code_page_tables& tables) {
  return {d,           tables,      options.german_sort, options.letter_order,
          style.range_open, style.range_close, options.licr, options.language};
}

// The comparator's order: may mark q as a duplicate.
int order_entries(const order_context& ctx, index_entry* p, index_entry* q);
// The same order without any mark: duplicate is set when p and q are duplicates, so
// that the comparator would mark q (mark_duplicate). The ladder: level by level the sort
// keys, then the print keys (under --lang both by the language's collation); then the
// pages' fields; then the encapsulators, where the ends of an explicit range keep their
// input order and are never duplicates.
int entry_order(const order_context& ctx, const index_entry* p, const index_entry* q,
                bool& duplicate);
// The keys alone (every level, sort form then print form): entry_order without the
// pages.
int order_keys(const order_context& ctx, const index_entry* p, const index_entry* q);
// letter_order: entry_order for two entries whose main sort keys have the same walk
// (rank_main_walks), which the tie-break alone orders.
int order_same_main_walk(const order_context& ctx, const index_entry* p, const index_entry* q,
                         bool& duplicate);
// The mark for two entries found to be duplicates: q, unless one of them is marked.
inline void mark_duplicate(const index_entry* p, index_entry* q) {
  if (p->page_type != duplicate_type && q->page_type != duplicate_type) {
    q->page_type = duplicate_type;
  }
}

// The checking build's check of a comparison of p and q that the named shortcut
// answered with r and duplicate: where the plain comparator (entry_order) answers with
// another sign or another duplicate mark, both entries and both answers are written to
// standard error and the program stops at once.
void check_shortcut(const order_context& ctx, const index_entry* p, const index_entry* q, int r,
                    bool duplicate, const char* shortcut);

// The text by which the comparator orders the print key of one level of e: the print
// key itself, or under --licr and -utf8 the form print_identity reads it in, for which
// scratch may be used.
std::string_view print_order_key(const order_context& ctx, const index_entry& e, int level,
                                 std::string& scratch);

// The stages of the comparator; each result counts by its sign only.
// Two keys of one level and kind: the empty key first, then symbols, numbers and
// letter keys (numbers last with german_sort).
int compare_keys(const order_context& ctx, std::string_view x, std::string_view y);
// --lang: compare_keys, where the collation keys kx and ky of x and y decide first
// between two letter keys (or two symbol keys of one kind) and the weights decide
// where the collation keys are equal.
int compare_collated_keys(const order_context& ctx, std::string_view x, std::string_view y,
                          std::string_view kx, std::string_view ky);
// --lang: the same, collating x and y here.
int collate_and_compare_keys(const order_context& ctx, std::string_view x, std::string_view y);
// Two symbol keys: those beginning with a digit come after all others.
int compare_symbols(const order_context& ctx, std::string_view x, std::string_view y);
// Two texts by the weights of their case-folded bytes; with letter_order a blank is passed.
int compare_weighted(const order_context& ctx, std::string_view x, std::string_view y);
// Texts equal under folding: decided by x's byte at the first raw difference where the
// bytes there are a case pair, else by the bytes themselves (one order either way round).
int case_tie_break(const order_context& ctx, std::string_view x, std::string_view y);
// Two entries with equal keys: pages, then encapsulators; may mark q as a duplicate.
int compare_pages(const order_context& ctx, const index_entry* p, index_entry* q);
// The same without the mark: duplicate is set when the two are duplicates.
int order_pages(const order_context& ctx, const index_entry* p, const index_entry* q,
                bool& duplicate);

}  // namespace idxfmt
