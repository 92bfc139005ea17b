// Index order of entries: the comparator, duplicate marks and the sort step.
#pragma once

#include <cstddef>
#include <cstdint>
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

namespace idxfmt {

struct order_context {
  diagnostics& d;
  const code_page_tables& tables;
  bool german_sort;
  bool letter_order;
  char range_open;
  char range_close;
  // --licr: print keys that hold letter forms are ordered by what they decode to.
  const licr_letters* licr = nullptr;
  // --lang: keys are ordered by their ranks in the language's order (language_ranks,
  // which the run finds before the sort).
  const language_order* language = nullptr;
  const language_ranking* language_ranks = nullptr;
  // -utf8 without letter_order: the table walk that orders most keys without the
  // general walk (set by the sort; see utf8_walk.h).
  const utf8_walk_table* utf8_walk = nullptr;
};

// The order of a run: its character set, options and range marks.
inline order_context make_order_context(diagnostics& d, const style_params& style,
                                        const run_options& options,
                                        const code_page_tables& tables) {
  return {d,
          tables,
          options.german_sort,
          options.letter_order,
          style.range_open,
          style.range_close,
          options.licr,
          options.language,
          options.language_ranks};
}

// Sorts the entry table in place, with the progress line and the comparison count. The
// sort lays its own elements over the table's storage, so that a large index never
// holds the table and the sort's copy at once.
void sort_entries(diagnostics& d, const style_params& style, const run_options& options,
                  const code_page_tables& tables, record_table& table);

// The comparator's order: may mark q as a duplicate. The sort counts each call and
// ticks the progress line.
int order_entries(order_context& ctx, index_entry* p, index_entry* q);
// The same order without any mark: duplicate is set when p and q are duplicates, so
// that the comparator would mark q (mark_duplicate).
int entry_order(const order_context& ctx, const index_entry* p, const index_entry* q,
                bool& duplicate);
// The keys alone (every level, sort form then print form), without --lang's ranks:
// entry_order without the pages.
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

// A 64-bit prefix of a main key's place in the order: when the prefixes of two keys
// differ, they order the two keys as compare_keys does; equal prefixes decide nothing.
// With letter_order the prefix holds the characters the walk meets (one blank before
// each passed over); under UTF-8 with letter_order every prefix is zero.
class order_prefixes {
 public:
  explicit order_prefixes(const order_context& ctx);
  uint64_t of(std::string_view key) const {
    return key.empty() ? 0 : of(key, key_class(key, utf8_));
  }
  // The same for a key whose class (key_class(key, utf8)) is known, as a record keeps
  // that of its main key.
  uint64_t of(std::string_view key, int32_t klass) const;
  // The order of a non-empty key's class (key_class(key, utf8) is klass): symbols (those
  // beginning with a digit last), numbers and letter keys, numbers last with german_sort.
  uint64_t class_byte(std::string_view key, int32_t klass) const;
  // --lang: the same from the key's class and its collation key.
  uint64_t of_collated(std::string_view key, int32_t klass, std::string_view collation_key) const;

 private:
  void build_utf8_ranks();
  uint8_t utf8_rank(uint32_t place, bool& gap) const;
  uint64_t utf8_ranks(std::string_view key) const;
  uint64_t letter_order_ranks(std::string_view key) const;

  // UTF-8: the sub-place at which the gap of a slot's unknown places begins.
  static constexpr uint32_t utf8_gap_sub = 0x80;
  // UTF-8: the two-byte sequences with a lead byte D0 or D1 (U+0400..U+047F).
  static constexpr uint32_t cyrillic_fast_size = 0x200;

  static uint64_t number_rest(std::string_view key);

  bool german_sort_;
  bool letter_order_;
  bool enabled_;
  bool utf8_;
  const code_page_tables& tables_;
  uint8_t rank_[256];
  // UTF-8: the known places and gap starts in order, with their ranks (from 1), and the
  // ranks of U+0400..U+047F by lead byte bit and second byte (0: take the general way).
  std::vector<uint32_t> utf8_places_;
  std::vector<uint8_t> utf8_place_ranks_;
  uint8_t cyrillic_rank_[cyrillic_fast_size] = {};
};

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
